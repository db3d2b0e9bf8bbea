#pragma once
// While the Subversion client runs inside a command, the window takes no
// input but the Cancel button (or Escape) of a small wait notice that appears
// after a moment. Nothing else runs meanwhile: no timer, socket notice (hand-over,
// file watcher) or input of other windows is dispatched, and the other
// windows paint again once the run has ended.

#include "platform/vcs/SvnProcess.h"

#include <QPointer>

#include <memory>

class QLabel;
class QObject;
class QWidget;

namespace qor::gui {

class TSvnWaitNotice final : public qvcs::svn::TSvnWaitHook {
public:
    /// @param showAfterMs how long a run goes before the notice shows
    explicit TSvnWaitNotice(int showAfterMs = 800);
    ~TSvnWaitNotice() override;

    /// @brief Text the notice shows instead of the Subversion wording (empty:
    /// that wording again); a notice on screen shows it at once.
    void SetText(const QString& text);

    void Begin(const QString& doing) override;
    bool Poll(int elapsedMs) override;
    void End() override;

    /// @brief Object name of the notice and of its Cancel button.
    static const char* const mfcsNoticeName;
    static const char* const mfcsCancelName;

private:
    class TFilter;
    QString LabelText() const;
    void ShowLabelText();
    int m_showAfterMs;
    int m_depth = 0;
    bool m_cancelled = false;
    QString m_doing;
    QString m_text;
    QPointer<QLabel> m_label;
    std::unique_ptr<TFilter> m_filter;
    QPointer<QWidget> m_notice;
};

} // namespace qor::gui
