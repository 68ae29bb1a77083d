/*
 * Schedules commits of mailbox changes and column-layout saves. Data changes and header changes
 * restart one single-shot timer whose timeout runs CommitNow. A focus change, or the program
 * becoming inactive, commits at once when anything is pending.
 */
#include "ui/main/MainAutoCommit.h"

#include <QApplication>
#include <QHeaderView>
#include <QTimer>

#include "app/ErrorLog.h"
#include "store/TDataMain.h"

TMainAutoCommit::TMainAutoCommit(TDataMain& data, QHeaderView& header,
                                 std::function<void()> saveColumns, QObject* parent)
    : QObject(parent), data_(data), timer_(new QTimer(this)), saveColumns_(std::move(saveColumns)) {
    setObjectName(QStringLiteral("autoCommit"));
    timer_->setSingleShot(true);
    timer_->setInterval(kDelayMs);
    connect(timer_, &QTimer::timeout, this, &TMainAutoCommit::CommitNow);
    // The data module reports each uncommitted change through this callback, which restarts the
    // delay.
    data_.SetOnUncommitted([this] { timer_->start(); });
    const auto columns = [this] {
        columnsChanged_ = true;
        Changed();
    };
    connect(&header, &QHeaderView::sortIndicatorChanged, this, columns);
    connect(&header, &QHeaderView::sectionMoved, this, columns);
    connect(&header, &QHeaderView::sectionResized, this, columns);
    // Leaving a widget or the program is a safe point: nothing is half done then.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        // Any focus change with something pending commits at once instead of waiting for the
        // timer.
        if (Pending()) CommitNow();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive && Pending()) CommitNow();
    });
}

bool TMainAutoCommit::Pending() const { return columnsChanged_ || data_.HasUncommitted(); }

void TMainAutoCommit::Changed() { timer_->start(); }

void TMainAutoCommit::CommitNow() {
    timer_->stop();
    // A mailbox busy with its own long operation is left on the list: try again later.
    if (!data_.CommitUncommitted()) timer_->start();
    if (!columnsChanged_) return;
    columnsChanged_ = false;
    try {
        // A failure to save the columns is reported but not retried, because columnsChanged_ has
        // already been cleared.
        saveColumns_();
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
}
