#pragma once
// Commands that tests register to exercise the framework: "probe set"
// records what it parsed, "probe fail" fails in the ways a command can,
// "probe nest" runs another command while it runs.

#include "platform/cmd/Command.h"
#include "platform/cmd/OptionWords.h"

namespace probe {

struct TRecord {
    int calls = 0;
    CStringU name;
    qor::cmd::TStringList libraries;
    qor::cmd::TStringPairList cells;
    qor::cmd::TStringTripleList views;
    CStringU type;
    bool manage = false;
    bool overwrite = false;
};

/// @brief What the last "probe set" parsed.
extern TRecord gRecord;

class TProbeSetCmd final : public qor::cmd::TCommandImpl<TProbeSetCmd> {
public:
    TProbeSetCmd();

private:
    bool DoExecute() override;

    std::shared_ptr<qor::cmd::TStringArgument> m_name;
    std::shared_ptr<qor::cmd::TStringListArgument> m_libraries;
    std::shared_ptr<qor::cmd::TStringPairListArgument> m_cells;
    std::shared_ptr<qor::cmd::TStringTripleListArgument> m_views;
    std::shared_ptr<qor::cmd::TChoiceArgument> m_type;
    std::shared_ptr<qor::cmd::TFlagArgument> m_manage;
    std::shared_ptr<qor::cmd::TFlagArgument> m_overwrite;
};

class TProbeFailCmd final : public qor::cmd::TCommandImpl<TProbeFailCmd> {
public:
    TProbeFailCmd();

private:
    bool DoExecute() override;

    std::shared_ptr<qor::cmd::TStringArgument> m_how;
};

class TProbeNestCmd final : public qor::cmd::TCommandImpl<TProbeNestCmd> {
public:
    TProbeNestCmd();

private:
    bool DoExecute() override;

    std::shared_ptr<qor::cmd::TStringArgument> m_name;
};

/// @brief Registers the three probe commands in the current registry.
void gRegisterProbeCommands();

} // namespace probe
