#pragma once
// The "help" command:
//   help              every noun with its verbs and summaries
//   help NOUN         the verbs of one noun with their summaries
//   help NOUN VERB    the full help of one command (as "NOUN VERB -help")

#include "platform/cmd/Command.h"

namespace qor::cmd {

class THelpCmd final : public TCommandImpl<THelpCmd> {
public:
    THelpCmd();

private:
    bool DoExecute() override;

    std::shared_ptr<TStringListArgument> m_words;
};

} // namespace qor::cmd
