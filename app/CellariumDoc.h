#pragma once
/// @file CellariumDoc.h
/// @brief The single document of the application. It holds no data of its
/// own: the open design lives in the model.

namespace qor::gui {

class TCellariumDoc {};

} // namespace qor::gui
