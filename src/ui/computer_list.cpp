/*
 * Gathers the computer names this machine knows and lets the user pick one in a modal list.
 * KnownComputerNames builds the list through one filtering lambda that every source goes through.
 * The order is this host's name, then "localhost", then the host names of the hosts file.
 * BrowseComputers shows whatever list it is given and returns the accepted entry.
 */
#include "ui/computer_list.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextStream>
#include <QVBoxLayout>

namespace rendo::ui {

QStringList KnownComputerNames(const QString& thisHost, const QString& hostsFile) {
    QStringList names;
    // Every name passes through here. It is trimmed, then dropped if it is empty or an address. A
    // name already present in any letter case is also dropped, so the first spelling wins:
    // "Server1" keeps out a later "server1".
    auto add = [&names](const QString& name) {
        const QString n = name.trimmed();
        // Addresses are not names: dotted digits, or anything with a colon (IPv6).
        static const QRegularExpression ipv4(QStringLiteral("^[0-9.]+$"));
        if (n.isEmpty() || ipv4.match(n).hasMatch() || n.contains(QLatin1Char(':'))) return;
        if (!names.contains(n, Qt::CaseInsensitive)) names << n;
    };
    // Added first, so this host's own spelling wins over any entry of the hosts file that differs
    // only in case.
    add(thisHost);
    add(QStringLiteral("localhost"));
    QFile file(hostsFile);
    // If the file cannot be opened, the list holds only this host and "localhost".
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        while (!in.atEnd()) {
            QString line = in.readLine();
            line = line.left(line.indexOf(QLatin1Char('#')) < 0 ? line.size() : line.indexOf(QLatin1Char('#')));
            // Splitting on runs of whitespace and skipping empty parts means leading spaces give
            // no empty first field. A blank or comment-only line gives no fields at all, so
            // nothing is added from it.
            const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            // The first field is the address.
            for (int i = 1; i < fields.size(); ++i) add(fields.at(i));
        }
    }
    return names;
}

// The dialog lives on the stack and owns its label, list and buttons. They all go when the
// function returns, so the chosen text is read before that.
std::optional<QString> BrowseComputers(QWidget* parent, const QString& prompt, const QStringList& names) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ComputerBrowseBox"));
    dialog.setWindowTitle(QStringLiteral("コンピュータの参照"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(prompt, &dialog);
    label->setObjectName(QStringLiteral("lblPrompt"));
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lstComputers"));
    list->addItems(names);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A double click makes the clicked item current and accepts, so it behaves like choosing a row
    // and pressing OK.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    dialog.resize(420, 320);
    // Both cancelling and pressing OK with no current item give nullopt. This also covers an empty
    // list.
    if (dialog.exec() != QDialog::Accepted || list->currentItem() == nullptr) return std::nullopt;
    return list->currentItem()->text();
}

}  // namespace rendo::ui
