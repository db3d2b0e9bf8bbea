#pragma once
/// @file OpenIcon.h
/// @brief The picture of the Open button for a selected object: the icon of
/// the tool that opens it (its desktop entry's Icon, else the icon theme's icon
/// of the tool's name), else the icon the desktop shows for the object's own
/// file or folder. A null icon means "keep the button's default".

#include <QIcon>

#include <memory>

namespace qor::core {
class TBaseObject;
}

namespace qor::gui {

QIcon gFindOpenIcon(const std::shared_ptr<qor::core::TBaseObject>& object);

/// @brief The Icon entry of the desktop entry "<tool>.desktop" in the XDG
/// application folders; empty when there is none.
QString gDesktopEntryIcon(const QString& tool);

} // namespace qor::gui
