// Resident memory of the history screen holding the history of a data folder
// (seeded by tavelo_seed), beyond the real program's cap of 10,000 records:
// the same store, views, list model and home screen as the program, in a
// 1280 x 800 window. Prints VmRSS (kB) after the load and the first frame,
// and again after a search has lower-cased every text.
//
//   history_memory DIR
//
// Run it once on an empty folder and once on a full one: the difference over
// the number of records is the cost of one record.

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <QCoroTask>

#include <cstdio>
#include <memory>

#include "capture/app_state.h"
#include "core/data_folder.h"
#include "core/method_channel.h"
#include "core/preference_store.h"
#include "fake_system_clipboard.h"
#include "history/history_store.h"
#include "process_memory.h"
#include "ui/common/window_manager.h"
#include "ui/history/history_page.h"
#include "ui/shell/home_screen.h"
#include "ui/shell/search_widget.h"

using namespace tavelo;

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc != 2) {
        std::fprintf(stderr, "usage: history_memory DIR\n");
        return 2;
    }
    QApplication app(argc, argv);
    qputenv("TAVELO_DATA_DIR", argv[1]);
    PreferenceStore prefs(preferenceStorePath());
    ChannelRegistry channels;
    testing::FakeSystemClipboard clipboard;
    AppState state(prefs, channels, clipboard);
    state.maxUnpinned.write(1'000'000); // above the program's cap: keep every record
    QCoro::waitFor(state.historyStore().getData());

    QWidget window;
    WindowManager manager(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *home = new HomeScreen(ScreenContext { state, manager });
    layout->addWidget(home);
    window.resize(1280, 800);
    window.show();
    settle();
    const qint64 shown = residentKiB();

    QLineEdit *field = home->findChild<SearchWidget *>()->field();
    field->setFocus();
    field->setText(QStringLiteral("lorem"));
    settle();
    field->clear();
    settle();
    std::printf("records %lld shown_kb %lld searched_kb %lld\n", qlonglong(state.historyStore().read().size()),
        qlonglong(shown), qlonglong(residentKiB()));
    window.close();
    state.flushStores();
    return 0;
}
