#pragma once

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

#include "history/snippet_store.h"
#include "ui/history/history_card_delegate.h"
#include "ui/history/history_grid_view.h"
#include "ui/history/history_list_model.h"
#include "ui/history/history_page.h"
#include "window_test_support.h"

namespace tavelo::testing {

// The history page in a shown window, with helpers that press the parts of
// real cards and find the dialogs they open.
struct HistoryPageFixture : WindowFixture {
    HistoryPage *page = nullptr;

    HistoryPageFixture() { await(state.snippetStore().getData()); }

    void build(int width = 1000, int height = 700)
    {
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new HistoryPage(ScreenContext { state, windowManager });
        layout->addWidget(page);
        showWindow(width, height);
    }
    HistoryGridView &grid() { return *page->grid(); }

    bool gridShows(const QStringList &texts)
    {
        return waitUntil([&] {
            QStringList shown;
            for (const ClipboardItem &item : page->model().items())
                shown.append(item.text());
            return shown == texts;
        });
    }
    bool storeHas(const QString &text) const
    {
        for (const ClipboardItem &item : const_cast<HistoryPageFixture *>(this)->store().read())
            if (item.text() == text)
                return true;
        return false;
    }
    std::optional<ClipboardItem> record(const QString &text)
    {
        for (const ClipboardItem &item : store().read())
            if (item.text() == text)
                return item;
        return std::nullopt;
    }

    // Where a part of the card of `text` lies in the grid's viewport (empty
    // when the card has no such part).
    QRect partRect(const QString &text, CardPart part)
    {
        const int row = page->model().rowOf(text);
        if (row < 0)
            return {};
        const QRect cell = grid().visualRect(page->model().index(row));
        const CardGeometry g = page->card().geometry(QRectF(cell), page->model().itemAt(row));
        if (part == CardPart::pinButton)
            return g.pinButton.toAlignedRect();
        if (part == CardPart::card)
            return g.body.toAlignedRect();
        for (const auto &[p, rect] : g.actions)
            if (p == part)
                return rect.toRect();
        return {};
    }
    void press(const QString &text, CardPart part, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QRect rect = partRect(text, part);
        ASSERT_FALSE(rect.isEmpty()) << text.toStdString() << " has no part " << int(part);
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, modifiers, rect.center());
    }

    // The shown dialog of this type (named `name` when given), if any.
    template <typename Dialog = QDialog> Dialog *dialog(const QString &name = QString())
    {
        for (Dialog *d : window->findChildren<Dialog *>())
            if (d->isVisible() && (name.isEmpty() || d->objectName() == name))
                return d;
        return nullptr;
    }
    // A key pressed in a dialog as the keyboard sends it: to the widget that
    // holds the dialog's focus, else to the dialog.
    static void pressKeyIn(QWidget *dialog, Qt::Key key)
    {
        QWidget *target = dialog->focusWidget();
        QTest::keyClick(target ? target : dialog, key);
    }
    static QPushButton *button(QWidget *in, const QString &text)
    {
        for (QPushButton *b : in->findChildren<QPushButton *>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    void pressButton(QWidget *in, const QString &text)
    {
        QPushButton *b = button(in, text);
        ASSERT_NE(b, nullptr) << text.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

} // namespace tavelo::testing
