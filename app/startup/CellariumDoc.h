#pragma once
/// @file CellariumDoc.h
/// @brief The single document of the application. It holds no data of its
/// own: the open design lives in the model.

namespace qor::gui {

// Empty on purpose: the design lives in the model; this is only what opening a file hands back.
class TCellariumDoc {};

} // namespace qor::gui
