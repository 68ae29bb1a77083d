/*
 * Builds the HTML part of the reading pane: a remote-content bar stacked above a TMailWebView that
 * EnsureView creates on the first Show and keeps. Show records the sender and asks the
 * remote-content list whether that sender is allowed. It then passes the joined body, its inline
 * images and that answer to the view. The view's RemoteContentBlocked signal reveals the bar, and
 * either bar button hides it and lets the view load remote content; the second also saves the
 * sender to the list. Zoom keys step through a fixed table of factors.
 */
#include "ui/main/HtmlBodyPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWebEnginePage>

#include "app/ErrorLog.h"
#include "personal/RemoteContent.h"
#include "store/InlineImages.h"
#include "ui/main/MailWebView.h"
#include "ui/widgets/UiText.h"

namespace {

// Joins the stored body lines into one byte buffer, each line ending in a newline: {"a","b"} gives
// "a\nb\n".
QByteArray JoinUtf8(const TLineList& lines) {
    QByteArray html;
    for (const std::string& line : lines) {
        html.append(line.data(), static_cast<qsizetype>(line.size()));
        html.append('\n');
    }
    return html;
}

// Zoom factors in increasing order; Zoom's searches depend on that order.
constexpr double kZoomSteps[] = {0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

}  // namespace

THtmlBodyPane::THtmlBodyPane(TRemoteContentList* remote, QWidget* parent)
    : QWidget(parent), remote_(remote) {
    setObjectName(QStringLiteral("HtmlBodyPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    remoteBar_ = new QWidget(this);
    remoteBar_->setObjectName(QStringLiteral("RemoteContentBar"));
    remoteBar_->setAutoFillBackground(true);
    QPalette pal = remoteBar_->palette();
    pal.setColor(QPalette::Window, QColor(255, 244, 206));
    pal.setColor(QPalette::WindowText, Qt::black);
    remoteBar_->setPalette(pal);
    auto* bar = new QHBoxLayout(remoteBar_);
    bar->setContentsMargins(6, 3, 6, 3);
    bar->addWidget(new QLabel(QStringLiteral("Remote content was blocked to protect your privacy"),
                              remoteBar_),
                   1);
    auto* btnShow = new QPushButton(QStringLiteral("Show for this message"), remoteBar_);
    btnShow->setObjectName(QStringLiteral("btnShowRemoteContent"));
    btnAlways_ = new QPushButton(remoteBar_);
    btnAlways_->setObjectName(QStringLiteral("btnAlwaysRemoteContent"));
    bar->addWidget(btnShow);
    bar->addWidget(btnAlways_);
    layout->addWidget(remoteBar_);
    // Stays hidden until the view reports blocked content.
    remoteBar_->hide();

    connect(btnShow, &QPushButton::clicked, this, [this] {
        remoteBar_->hide();
        if (web_) web_->AllowRemoteContent();
    });
    connect(btnAlways_, &QPushButton::clicked, this, [this] {
        remoteBar_->hide();
        try {
            // sender_ is the address saved by the most recent Show.
            if (remote_) remote_->Allow(sender_);
        } catch (const std::exception& e) {
            // A failure to save is reported, but the content is still shown for this message.
            ReportError(QuoteFailure(e.what()) + " has occured while saving the allowed senders.");
        }
        if (web_) web_->AllowRemoteContent();
    });

    // Both the standard zoom-in key and Ctrl+= step in; Ctrl+0 returns to factor 1.0.
    const struct {
        QKeySequence keys;
        int steps;
    } zooms[] = {{QKeySequence::ZoomIn, 1},
                 {QKeySequence(Qt::CTRL | Qt::Key_Equal), 1},
                 {QKeySequence::ZoomOut, -1},
                 {QKeySequence(Qt::CTRL | Qt::Key_0), 0}};
    for (const auto& z : zooms) {
        auto* shortcut =
            new QShortcut(z.keys, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        // Copied so each lambda captures its own step value.
        const int steps = z.steps;
        connect(shortcut, &QShortcut::activated, this, [this, steps] { Zoom(steps); });
    }
}

void THtmlBodyPane::EnsureView() {
    if (web_) return;
    web_ = new TMailWebView(this);
    web_->setObjectName(QStringLiteral("HtmlViewer"));
    layout()->addWidget(web_);
    connect(web_, &TMailWebView::RemoteContentBlocked, this, &THtmlBodyPane::ShowRemoteBar);
    connect(web_, &TMailWebView::LinkActivated, this, &THtmlBodyPane::LinkActivated);
    connect(web_->page(), &QWebEnginePage::linkHovered, this, &THtmlBodyPane::LinkHovered);
    connect(web_->page(), &QWebEnginePage::selectionChanged, this,
            [this] { emit CopyAvailable(HasSelection()); });
}

void THtmlBodyPane::Show(const cPR3Message& rec) {
    EnsureView();
    remoteBar_->hide();
    sender_ = rec.FromEmail;
    btnAlways_->setText(QStringLiteral("Always for ") + ToQ(rec.FromEmail));
    // The "Always" button is hidden when there is no list to save to or no sender address.
    btnAlways_->setVisible(remote_ && !rec.FromEmail.empty());
    bool allowed = false;
    try {
        allowed = remote_ && remote_->Allows(rec.FromEmail);
    } catch (const std::exception&) {
        allowed = false;  // an unreadable list allows nobody
    }
    web_->ShowHtml(JoinUtf8(rec.Body), TInlineImages(rec.Body, rec.Attachments), allowed);
}

void THtmlBodyPane::Clear() {
    remoteBar_->hide();
    if (web_) web_->Clear();
}

void THtmlBodyPane::ShowRemoteBar() { remoteBar_->show(); }

bool THtmlBodyPane::Print(QPrinter* printer) { return web_ && web_->PrintTo(printer); }

void THtmlBodyPane::CopySelection() {
    if (web_) web_->page()->triggerAction(QWebEnginePage::Copy);
}

void THtmlBodyPane::SelectAll() {
    if (web_) web_->page()->triggerAction(QWebEnginePage::SelectAll);
}

bool THtmlBodyPane::HasSelection() const { return web_ && web_->page()->hasSelection(); }

void THtmlBodyPane::Zoom(int steps) {
    if (!web_) return;
    // Stepping in takes the first factor more than 0.01 above the current one (1.0 goes to 1.1);
    // stepping out takes the last one more than 0.01 below (1.0 goes to 0.9). Steps of 0 leave
    // next at 1.0. The 0.01 margin absorbs rounding in the view's factor.
    const double now = web_->zoomFactor();
    double next = 1.0;
    if (steps > 0) {
        // When no larger factor exists, zoom stays at the largest; stepping out likewise stays at
        // the smallest.
        next = kZoomSteps[std::size(kZoomSteps) - 1];
        for (double z : kZoomSteps)
            if (z > now + 0.01) {
                next = z;
                break;
            }
    } else if (steps < 0) {
        next = kZoomSteps[0];
        for (double z : kZoomSteps)
            if (z < now - 0.01) next = z;
    }
    web_->setZoomFactor(next);
}
