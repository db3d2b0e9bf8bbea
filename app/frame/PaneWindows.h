#pragma once
/// @file PaneWindows.h
/// @brief Puts the Available Libraries, Categories and Properties panes into
/// their docking panes and connects them to the frame: they register in the
/// frame's window registry (the command message listener and the `window`
/// commands reach them there), and the ordering commands of the command table
/// order the Available Libraries list.

#include <QObject>

#include <memory>

namespace qor::gui {

class TMainFrame;
class TLibrariesWnd;
class TCategoriesWnd;
class TPropertiesWnd;
class TCategoryDialogsImpl;
class TPropertyDialogsImpl;

/// @brief The three pane windows of a frame. A child of the frame.
class TPaneWindows : public QObject {
public:
    explicit TPaneWindows(TMainFrame& frame);
    ~TPaneWindows() override;

    TLibrariesWnd* GetLibraries() const { return m_libraries; }
    TCategoriesWnd* GetCategories() const { return m_categories; }
    TPropertiesWnd* GetProperties() const { return m_properties; }

    /// @brief The pane windows of the frame; null before they are made.
    static TPaneWindows* Find(const TMainFrame& frame);

private:
    TLibrariesWnd* m_libraries;
    TCategoriesWnd* m_categories;
    TPropertiesWnd* m_properties;
    std::unique_ptr<TCategoryDialogsImpl> m_categoryDialogs;
    std::unique_ptr<TPropertyDialogsImpl> m_propertyDialogs;
};

} // namespace qor::gui
