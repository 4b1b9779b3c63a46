/*
 * Shows a single centred label in the muted placeholder colour; the given id becomes the object
 * name by which the page can be found.
 */
#include "ui/shell/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavelo {

PlaceholderPage::PlaceholderPage(const QString &id, const QString &title, QWidget *parent) : QWidget(parent)
{
    setObjectName(id);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(title, this);
    label->setAlignment(Qt::AlignCenter);
    label->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(label);
}

} // namespace tavelo
