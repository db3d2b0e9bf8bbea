#pragma once
/// @file NewWorkingCopyDialog.h
/// @brief The sheet that makes a working copy: a page per version control
/// (Subversion 1153 first, then Cliosoft SOS 1154), chosen from a list on
/// the left. OK runs "workingcopy new" for the page shown, with the wait
/// cursor; the sheet closes whatever the command answers.
/// Ids: sheet 1420, page list 1421, Subversion URL 1155, user name 1159,
/// path 1156 (on both pages), SOS server 1161, project 1162.

#include "foundation/CStringU.h"
#include "foundation/Dialog.h"
#include "panes/GuiContext.h"

#include <functional>

class QLineEdit;
class QListWidget;
class QStackedWidget;

namespace qor::gui {

class TBrowseEdit;

/// @brief The fields of the sheet.
struct TWorkingCopyFields {
    CStringU path;
    CStringU url;
    CStringU userName;
    CStringU server;
    CStringU project;
};

/// @brief The command of a page: 0 Subversion
/// "workingcopy new -path P -vcstype svn -url U -username N", 1 SOS
/// "workingcopy new -path P -vcstype sos -server S -project J"; every value
/// quoted as one Tcl word ("{}" when empty). Never translated.
CStringU gBuildWorkingCopyCommand(int page, const TWorkingCopyFields& fields);

class TNewWorkingCopyDialog : public TDialog {
public:
    static constexpr unsigned cTemplateId = 1420;
    enum TPage { eSubversion = 0, eCliosoft = 1 };

    /// @param context whose road OK runs the command text on
    explicit TNewWorkingCopyDialog(const TGuiContext& context, QWidget* parent = nullptr);

    void SetPage(int page);
    int GetPage() const;
    TWorkingCopyFields Fields() const;

protected:
    bool OnInitDialog() override;
    void accept() override;

private:
    TGuiContext m_context;
    QListWidget* m_pages;
    QStackedWidget* m_stack;
    QLineEdit* m_url;
    QLineEdit* m_userName;
    TBrowseEdit* m_svnPath;
    QLineEdit* m_server;
    QLineEdit* m_project;
    TBrowseEdit* m_sosPath;
};

} // namespace qor::gui
