#pragma once
/// @file Dialog.h
/// @brief The two bases of every dialog: TDialog (fixed size) and
/// TResizeDialog (the user may resize it). Dialogs are built in code with
/// layouts; the dialog's object name is its template id and each control's
/// object name is its control id, both in decimal, so tests and scripts find
/// them.

#include <QDialog>

class QWidget;

namespace qor::gui {

/// @brief Shared part of both bases: the template id, the one-time set-up
/// before the dialog first shows, the modal run through the answerable
/// service, and the modal state used while a child dialog is open.
class TDialogBase : public QDialog {
public:
    /// @param templateId the dialog's id; becomes its object name
    TDialogBase(unsigned templateId, QWidget* parent, bool resizable);

    unsigned TemplateId() const { return m_templateId; }

    /// @brief Runs the dialog modally (gExecModal): the set-up runs first when
    /// it has not yet. @return QDialog::Accepted or QDialog::Rejected.
    int DoModal();

    /// @brief Shows the dialog modeless, after the set-up.
    bool Create();

    /// @brief Disables the dialog while a child dialog of its own is open.
    virtual void BeginModalState();
    virtual void EndModalState();

    /// @brief Runs the set-up when it has not run yet (tests that look at a
    /// dialog without running it call this).
    void EnsureInitialized();

protected:
    /// @brief Set-up before the dialog first shows: derived dialogs fill their
    /// controls here and call the base first. @return false to refuse (the
    /// dialog is then rejected without showing).
    virtual bool OnInitDialog();

    /// @brief The first time the dialog shows: Tab goes through the controls
    /// in reading order with OK (1) and Cancel (2) last (and out of tables),
    /// and a dialog whose set-up chose no focus starts in its first text field.
    void showEvent(QShowEvent* event) override;

    /// @brief Finds a control of this dialog by its id.
    template <class T>
    T* Control(int id) const
    {
        return findChild<T*>(QString::number(id));
    }

    /// @brief Gives a control its id as object name and returns it.
    template <class T>
    static T* WithId(T* control, int id)
    {
        control->setObjectName(QString::number(id));
        return control;
    }

private:
    unsigned m_templateId;
    bool m_resizable;
    bool m_initialized = false;
    bool m_initResult = true;
    bool m_shownOnce = false;
};

/// @brief A dialog of fixed size: the layout decides its size and the user
/// cannot resize it.
class TDialog : public TDialogBase {
public:
    explicit TDialog(unsigned templateId, QWidget* parent = nullptr);
};

/// @brief A dialog the user may resize; its layout spreads the room.
class TResizeDialog : public TDialogBase {
public:
    explicit TResizeDialog(unsigned templateId, QWidget* parent = nullptr);
};

} // namespace qor::gui
