#pragma once
/// @file HandOverLimits.h
/// @brief What the bounds of the desktop hand-over (InstanceChannel.h) mean to
/// a user: the sender checks its list against them before it sends, and both
/// sides name the same bound in the same words.

#include <QString>
#include <QStringList>

namespace qor::gui {

/// @brief The bound a list of paths breaks (paths made absolute against the
/// current folder, empty ones left out, as they travel), in words; empty when
/// the list keeps every bound.
QString gHandOverLimitBroken(const QStringList& paths);

/// @brief The words for each bound, shared by the sender and the receiver.
QString gTooManyPathsText(qsizetype count);
QString gPathTooLongText(qsizetype bytes);
QString gListTooLongText();
QString gListTooSlowText();

/// @brief What the running instance logs when it refuses a hand-over.
QString gRefusedHandOverText(const QString& why);

/// @brief True when an instance answers on the socket.
bool gInstanceAnswers(const QString& socketPath, int timeoutMs = 1000);

} // namespace qor::gui
