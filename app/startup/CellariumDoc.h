#pragma once
/// @file CellariumDoc.h
/// @brief The single document of the application. It holds no data of its
/// own: the open design lives in the model.

namespace qor::gui {

// Empty on purpose: the open design belongs to the model, and the document
// remains only as what opening a file hands back to the shell.
class TCellariumDoc {};

} // namespace qor::gui
