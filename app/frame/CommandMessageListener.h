#pragma once
/// @file CommandMessageListener.h
/// @brief Keeps the window in step with the model: turns the model's and the
/// commands' change messages into state-machine events and into calls on the
/// tabs view, the panes, the Edit page, the watcher and version control (each
/// found in the frame's window registry, skipped while not registered), sends throttled
/// wait and refresh notices while a file loads, and recomputes the Open and
/// version-control command states when the table selection changes.
///
/// One listener lives as long as the main frame. Every reaction runs on the UI
/// thread inside the command that caused the message and never lets an
/// exception out (it is logged through the host's command road instead).

#include "command/WindowRegistry.h"
#include "panes/GuiMessages.h"
#include "platform/cmd/LibDefsMessages.h"
#include "platform/core/TChangeMessages.h"
#include "platform/core/TMessageBroadcaster.h"

#include <cstdint>
#include <functional>

namespace qor::core {
class TCategory;
class TDmObject;
class TLibDefs;
class TLibraryCategories;
class TProperty;
} // namespace qor::core

namespace qor::gui {

class TListenerHost;

class TCommandMessageListener
    : public qor::core::TMessageListener<qor::cmd::TBeginOpenLibDefsMsg>,
      public qor::core::TMessageListener<qor::cmd::TEndOpenLibDefsMsg>,
      public qor::core::TMessageListener<qor::cmd::TBeginCreateLibDefsMsg>,
      public qor::core::TMessageListener<qor::cmd::TCreateLibDefsFailedMsg>,
      public qor::core::TMessageListener<qor::core::TPostCreateMessage<qor::core::TDmObject>>,
      public qor::core::TMessageListener<qor::core::TPostCreateMessage<qor::core::TLibDefs>>,
      public qor::core::TMessageListener<qor::core::TPostCreateMessage<qor::core::TCategory>>,
      public qor::core::TMessageListener<qor::core::TPostCreateMessage<qor::core::TLibraryCategories>>,
      public qor::core::TMessageListener<
          qor::core::TPostModifyMessage<qor::core::TDmObject, qor::core::eObjectAttributesChanged>>,
      public qor::core::TMessageListener<
          qor::core::TPostModifyMessage<qor::core::TDmObject, qor::core::eObjectContentsChanged>>,
      public qor::core::TMessageListener<
          qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryAdded>>,
      public qor::core::TMessageListener<
          qor::core::TPreModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryRemoved>>,
      public qor::core::TMessageListener<
          qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryRemoved>>,
      public qor::core::TMessageListener<
          qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsIncludeAdded>>,
      public qor::core::TMessageListener<
          qor::core::TPreModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsIncludeRemoved>>,
      public qor::core::TMessageListener<
          qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsIncludeRemoved>>,
      public qor::core::TMessageListener<
          qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsListChanged>>,
      public qor::core::TMessageListener<
          qor::core::TPostModifyMessage<qor::core::TProperty, qor::core::ePropertiesChanged>>,
      public qor::core::TMessageListener<
          qor::core::TPostModifyMessage<qor::core::TCategory, qor::core::eCategoryMemberAdded>>,
      public qor::core::TMessageListener<
          qor::core::TPostModifyMessage<qor::core::TCategory, qor::core::eCategoryMemberRemoved>>,
      public qor::core::TMessageListener<
          qor::core::TPreModifyMessage<qor::core::TCategory, qor::core::eCategoryRenamed>>,
      public qor::core::TMessageListener<
          qor::core::TPostModifyMessage<qor::core::TCategory, qor::core::eCategoryRenamed>>,
      public qor::core::TMessageListener<qor::core::TPreDestroyMessage<qor::core::TDmObject>>,
      public qor::core::TMessageListener<qor::core::TPreDestroyMessage<qor::core::TLibDefs>>,
      public qor::core::TMessageListener<qor::core::TPreDestroyMessage<qor::core::TCategory>>,
      public qor::core::TMessageListener<qor::core::TPreDestroyMessage<qor::core::TLibraryCategories>>,
      public qor::core::TMessageListener<qor::core::TPreLoadObjectMessage>,
      public qor::core::TMessageListener<qor::core::TPostLoadObjectMessage>,
      public qor::core::TMessageListener<TReportControlSelectionChangedMsg> {
public:
    /// @brief A steady clock in milliseconds (injected by tests).
    using TClock = std::function<std::int64_t()>;
    /// @brief Notices closer together than this are dropped.
    static constexpr std::int64_t cNoticeInterval = 500;

    /// @brief Registers every base; the selection base starts disabled (the
    /// frame enables it once its window is complete: EnableSelectionReaction).
    /// @param windows where the window parts are found (must outlive the listener)
    TCommandMessageListener(TListenerHost& host, TWindowRegistry& windows, TClock clock = {});
    ~TCommandMessageListener() override;

    void EnableSelectionReaction(bool enabled = true)
    {
        qor::core::TMessageListener<TReportControlSelectionChangedMsg>::SetEnabled(enabled);
    }
    /// @brief A creation was announced and its file has not arrived yet.
    bool IsCreating() const { return m_creating; }

    void OnMessage(const qor::cmd::TBeginOpenLibDefsMsg& message) override;
    void OnMessage(const qor::cmd::TEndOpenLibDefsMsg& message) override;
    void OnMessage(const qor::cmd::TBeginCreateLibDefsMsg& message) override;
    void OnMessage(const qor::cmd::TCreateLibDefsFailedMsg& message) override;
    void OnMessage(const qor::core::TPostCreateMessage<qor::core::TDmObject>& message) override;
    void OnMessage(const qor::core::TPostCreateMessage<qor::core::TLibDefs>& message) override;
    void OnMessage(const qor::core::TPostCreateMessage<qor::core::TCategory>& message) override;
    void OnMessage(const qor::core::TPostCreateMessage<qor::core::TLibraryCategories>& message) override;
    void OnMessage(const qor::core::TPostModifyMessage<qor::core::TDmObject, qor::core::eObjectAttributesChanged>&
                       message) override;
    void OnMessage(
        const qor::core::TPostModifyMessage<qor::core::TDmObject, qor::core::eObjectContentsChanged>& message) override;
    void OnMessage(
        const qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryAdded>& message) override;
    void OnMessage(
        const qor::core::TPreModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryRemoved>& message) override;
    void OnMessage(
        const qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryRemoved>& message) override;
    void OnMessage(
        const qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsIncludeAdded>& message) override;
    void OnMessage(
        const qor::core::TPreModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsIncludeRemoved>& message) override;
    void OnMessage(
        const qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsIncludeRemoved>& message) override;
    void OnMessage(
        const qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsListChanged>& message) override;
    void OnMessage(
        const qor::core::TPostModifyMessage<qor::core::TProperty, qor::core::ePropertiesChanged>& message) override;
    void OnMessage(
        const qor::core::TPostModifyMessage<qor::core::TCategory, qor::core::eCategoryMemberAdded>& message) override;
    void OnMessage(
        const qor::core::TPostModifyMessage<qor::core::TCategory, qor::core::eCategoryMemberRemoved>& message) override;
    void
    OnMessage(const qor::core::TPreModifyMessage<qor::core::TCategory, qor::core::eCategoryRenamed>& message) override;
    void
    OnMessage(const qor::core::TPostModifyMessage<qor::core::TCategory, qor::core::eCategoryRenamed>& message) override;
    void OnMessage(const qor::core::TPreDestroyMessage<qor::core::TDmObject>& message) override;
    void OnMessage(const qor::core::TPreDestroyMessage<qor::core::TLibDefs>& message) override;
    void OnMessage(const qor::core::TPreDestroyMessage<qor::core::TCategory>& message) override;
    void OnMessage(const qor::core::TPreDestroyMessage<qor::core::TLibraryCategories>& message) override;
    void OnMessage(const qor::core::TPreLoadObjectMessage& message) override;
    void OnMessage(const qor::core::TPostLoadObjectMessage& message) override;
    void OnMessage(const TReportControlSelectionChangedMsg& message) override;

private:
    template <class Reaction>
    void Guarded(const char* what, Reaction reaction);
    bool IsOpenFile(const std::shared_ptr<qor::core::TLibDefs>& libDefs) const;
    bool PassesLibraryFilter(const CStringU& libraryName) const;
    void BroadcastNoSelectionWhenNoneSelected();
    void RefreshEditPage();
    void RefillProperties();
    void StoreTimeOfOpenFile(const std::shared_ptr<qor::core::TLibDefs>& libDefs);
    void AddLibraryResorted(const std::shared_ptr<qor::core::TContainerDmObject>& library);
    bool Throttle(std::int64_t& last);

    TListenerHost& m_host;
    TWindowRegistry& m_windows;
    TClock m_clock;
    bool m_creating = false;
    std::int64_t m_lastWaitNotice = 0;
    std::int64_t m_lastRefreshNotice = 0;
    char m_propertiesRefill = 0; ///< its address keys the deferred refill of the Properties pane
};

} // namespace qor::gui
