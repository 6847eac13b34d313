#pragma once
// The computers this machine knows by name, offered behind the settings dialog's "参照": there is
// no network browser here, so the list is this host, "localhost" and the names of the hosts file.

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace rendo::ui {

// This host's name first, then "localhost", then every name of `hostsFile` in file order; no
// duplicates (letter case ignored), no addresses, no comments.
QStringList KnownComputerNames(const QString& thisHost, const QString& hostsFile = QStringLiteral("/etc/hosts"));

// The list with `prompt` above it; nullopt when cancelled or nothing is chosen.
std::optional<QString> BrowseComputers(QWidget* parent, const QString& prompt, const QStringList& names);

}  // namespace rendo::ui
