/*
 * Builds and drives the reading pane: a header strip and a body panel stacked over an attachment
 * list in a vertical splitter. The body is shown either in the light THtmlViewer or, for HTML
 * messages when the browser engine can start, in THtmlBodyPane. showingEngine_ records which of
 * the two is visible, and copy, select all, print and focus go to that one. Misleading links and
 * risky attachments pass through prompter_ before anything leaves the pane. PlaceBodyPanel moves
 * the body panel into a full-screen holder and back, and fullScreen_ decides which setting governs
 * the header strip.
 */
#include "ui/main/MessageView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>

#include "app/Desktop.h"
#include "app/ErrorLog.h"
#include "app/Shell.h"
#include "app/WebLinks.h"
#include "ui/main/ElidedLabel.h"
#include "ui/main/HtmlBodyPane.h"
#include "ui/main/MailWebView.h"
#include "ui/main/MessageText.h"
#include "ui/widgets/DesktopOpen.h"
#include "ui/widgets/UiText.h"

namespace {

// Every line, the last included, is followed by '\n'; the viewers receive one string.
QString JoinLines(const TLineList& lines) {
    QString text;
    for (const std::string& line : lines) {
        text += ToQ(line);
        text += QLatin1Char('\n');
    }
    return text;
}

QLabel* Caption(const char* text, QWidget* parent) {
    // Captions are bold, fixed labels; their values sit beside them in the grid.
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

TElidedLabel* Value(const char* name, const QColor& colour, QWidget* parent) {
    // The object name is set from `name`, and the text can be selected with the mouse so header
    // values can be copied. The colour goes into the WindowText role, which is the role labels
    // draw their text with.
    auto* label = new TElidedLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    return label;
}

// Hands the keys a header value leaves unused to the body viewer, as though the viewer
// had the focus: a click into the header strip (to select its text) must not take away
// the keys the main window watches on the viewer (Esc, Alt+Up, Alt+Down in full-screen
// view).
class TKeyForwarder : public QObject {
  public:
    TKeyForwarder(QWidget* target, QObject* parent) : QObject(parent), target_(target) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Events other than key presses take the normal path unchanged.
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        // sendEvent delivers the press at once, before this filter returns.
        QApplication::sendEvent(target_, event);
        // Whatever the viewer made of it, the strip's parents must not see it a second time.
        event->accept();
        return true;
    }

  private:
    QWidget* target_;
};

}  // namespace

TMessageView::TMessageView(IPrompter& prompter, QWidget* parent, TRemoteContentList* remote)
    : QWidget(parent), prompter_(prompter) {
    // The body panel must exist before BuildHeaderStrip, which makes it the parent of the strip.
    bodyPanel_ = new QWidget(this);
    bodyPanel_->setObjectName(QStringLiteral("MessageBodyPanel"));
    auto* bodyLayout = new QVBoxLayout(bodyPanel_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    BuildHeaderStrip();
    bodyLayout->addWidget(headersPanel_);
    viewer_ = new THtmlViewer(bodyPanel_);
    viewer_->setContextMenuPolicy(Qt::CustomContextMenu);
    QString engineNote;
    // Decided once per view; engineNote receives the explanation shown when the engine cannot be
    // used.
    useEngine_ = MailWebEngineCanStart(&engineNote);
    lblEngineNote_ = new QLabel(engineNote, bodyPanel_);
    lblEngineNote_->setObjectName(QStringLiteral("lblHtmlEngineNote"));
    lblEngineNote_->setWordWrap(true);
    lblEngineNote_->hide();
    bodyLayout->addWidget(lblEngineNote_);
    // The viewer and the HTML pane share the stretch, and only one of them is visible at a time.
    bodyLayout->addWidget(viewer_, 1);
    htmlPane_ = new THtmlBodyPane(remote, bodyPanel_);
    bodyLayout->addWidget(htmlPane_, 1);
    htmlPane_->hide();
    connect(htmlPane_, &THtmlBodyPane::LinkActivated, this, &TMessageView::FollowLink);
    connect(htmlPane_, &THtmlBodyPane::LinkHovered, this, &TMessageView::LinkHovered);
    connect(htmlPane_, &THtmlBodyPane::CopyAvailable, this, &TMessageView::CopyAvailable);
    connect(viewer_, &QTextEdit::copyAvailable, this, &TMessageView::CopyAvailable);

    attachmentsPanel_ = new QWidget(this);
    attachmentsPanel_->setObjectName(QStringLiteral("AttachmentsPanel"));
    auto* attLayout = new QVBoxLayout(attachmentsPanel_);
    attLayout->setContentsMargins(0, 0, 0, 0);
    lstAttachments_ = new QListWidget(attachmentsPanel_);
    lstAttachments_->setObjectName(QStringLiteral("lstAttachments"));
    lstAttachments_->setContextMenuPolicy(Qt::CustomContextMenu);
    attLayout->addWidget(lstAttachments_);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("AttachmentPaneSplitter"));
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(bodyPanel_);
    splitter_->addWidget(attachmentsPanel_);
    // Extra height from resizing goes to the body, not to the attachment list.
    splitter_->setStretchFactor(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    // The attachment panel stays hidden until a message with attachments is shown.
    attachmentsPanel_->hide();

    // Key presses a header value ignores come up to the strip.
    headersPanel_->installEventFilter(new TKeyForwarder(viewer_, this));
    // Must follow the creation of viewer_, since the popup actions are connected to it.
    BuildPopup();
    connect(viewer_, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { FollowLink(url.toString(), viewer_->ClickedLinkText()); });
    connect(viewer_, &QWidget::customContextMenuRequested, this, &TMessageView::ViewerPopup);
    connect(lstAttachments_, &QWidget::customContextMenuRequested, this,
            &TMessageView::AttachmentPopup);
    connect(lstAttachments_, &QListWidget::itemDoubleClicked, this, [this] { OpenAttachment(); });
}

void TMessageView::BuildHeaderStrip() {
    headersPanel_ = new QWidget(bodyPanel_);
    headersPanel_->setObjectName(QStringLiteral("MessageHeadersPanel"));
    headersPanel_->setAutoFillBackground(true);
    lblSubject_ = Value("lnlPnlHeaders_Subject", QColor(0, 0, 128), headersPanel_);
    lblFrom_ = Value("lnlPnlHeaders_From", QColor(128, 0, 128), headersPanel_);
    lblTo_ = Value("lnlPnlHeaders_To", QColor(0, 0, 255), headersPanel_);
    auto* grid = new QGridLayout(headersPanel_);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(1);
    grid->addWidget(Caption("Subject:", headersPanel_), 0, 0);
    grid->addWidget(lblSubject_, 0, 1, 1, 3);
    grid->addWidget(Caption("From:", headersPanel_), 1, 0);
    grid->addWidget(lblFrom_, 1, 1);
    grid->addWidget(Caption("To:", headersPanel_), 1, 2);
    grid->addWidget(lblTo_, 1, 3);
    grid->setColumnStretch(3, 1);
}

void TMessageView::BuildPopup() {
    actCopySelection_ = new QAction(QStringLiteral("&Copy selection"), this);
    actCopySelection_->setObjectName(QStringLiteral("popCopySelection"));
    // The viewer's copy only covers the light viewer. The popup opened by ViewerPopup belongs to
    // that viewer.
    connect(actCopySelection_, &QAction::triggered, viewer_, &QTextBrowser::copy);
    actLaunchLink_ = new QAction(QStringLiteral("&Launch as hyperlink"), this);
    actLaunchLink_->setObjectName(QStringLiteral("popLaunchAsHyperlink"));
    connect(actLaunchLink_, &QAction::triggered, this, [this] {
        const QString text = viewer_->textCursor().selectedText().trimmed();
        // The selected text is both what is shown and the target, so there is no mismatch to ask
        // about; only the scheme check applies.
        if (IsFollowableLink(ToStd(text))) emit LinkClicked(text);
    });
    // actWrap and actScanLinks get no handler here. They are public so that the owner can connect
    // them.
    actWrap = new QAction(QStringLiteral("&Manually add wordwrapping"), this);
    actWrap->setObjectName(QStringLiteral("popManualWordWrap"));
    actScanLinks = new QAction(QStringLiteral("Scan for links"), this);
    actScanLinks->setObjectName(QStringLiteral("popScanForLinks"));
    actShowHeadersMax = new QAction(QStringLiteral("Show headers when maximized"), this);
    actShowHeadersMax->setObjectName(QStringLiteral("popShowHeadersWhenMaximized"));
    actShowHeadersMax->setCheckable(true);
    connect(actShowHeadersMax, &QAction::toggled, this, [this](bool on) {
        // Outside full-screen, SetHeadersVisible governs the strip, so the toggle changes nothing
        // there.
        if (fullScreen_) headersPanel_->setVisible(on);
    });
    actSelectAll_ = new QAction(QStringLiteral("&Select all"), this);
    connect(actSelectAll_, &QAction::triggered, viewer_, &QTextBrowser::selectAll);
    actOpenAttachment_ = new QAction(QStringLiteral("Open"), this);
    connect(actOpenAttachment_, &QAction::triggered, this, &TMessageView::OpenAttachment);
    actSaveAttachment_ = new QAction(QStringLiteral("Save as..."), this);
    connect(actSaveAttachment_, &QAction::triggered, this, &TMessageView::SaveAttachmentAs);
}

void TMessageView::ViewerPopup(const QPoint& pos) {
    const bool selected = viewer_->textCursor().hasSelection();
    actCopySelection_->setEnabled(selected);
    actLaunchLink_->setEnabled(selected);
    // The menu lives on the stack and exec blocks until it closes; the actions are owned by the
    // view and survive it.
    QMenu menu(this);
    menu.addAction(actCopySelection_);
    menu.addAction(actLaunchLink_);
    menu.addSeparator();
    menu.addAction(actWrap);
    menu.addAction(actScanLinks);
    menu.addAction(actShowHeadersMax);
    menu.addSeparator();
    menu.addAction(actSelectAll_);
    // customContextMenuRequested on a scroll area reports viewport coordinates, so the viewport
    // maps them to the screen.
    menu.exec(viewer_->viewport()->mapToGlobal(pos));
}

void TMessageView::AttachmentPopup(const QPoint& pos) {
    // Open and Save as need a current item; without one they are shown disabled.
    const bool selected = lstAttachments_->currentItem() != nullptr;
    actOpenAttachment_->setEnabled(selected);
    actSaveAttachment_->setEnabled(selected);
    QMenu menu(this);
    menu.addAction(actOpenAttachment_);
    menu.addAction(actSaveAttachment_);
    menu.exec(lstAttachments_->viewport()->mapToGlobal(pos));
}

void TMessageView::FollowLink(const QString& address, const QString& shownText) {
    // Other schemes are dropped silently, without a prompt.
    if (!IsFollowableLink(ToStd(address))) return;
    if (LinkTextMisleads(ToStd(shownText), ToStd(address)) &&
        prompter_.AskWithDefault(
            "Open link",
            "The link shows \"" + ToStd(shownText.trimmed()) + "\" but leads to " + ToStd(address) +
                ".\n\nOpen " + ToStd(address) + "?",
            PromptButtons::YesNo, PromptIcon::Warning, PromptAnswer::No) != PromptAnswer::Yes) {
        return;
    }
    emit LinkClicked(address);
}

void TMessageView::OpenAttachment() {
    const QListWidgetItem* item = lstAttachments_->currentItem();
    if (!item) return;
    // ShowMessage stored the full path under Qt::UserRole.
    const QString path = item->data(Qt::UserRole).toString();
    if (IsRiskyAttachment(ToStd(path)) &&
        prompter_.AskWithDefault("Open attachment",
                                 "The file " + ToStd(QFileInfo(path).fileName()) +
                                     " may be a program or a script. Opening it can run it. "
                                     "Open it anyway?",
                                 PromptButtons::YesNo, PromptIcon::Warning,
                                 PromptAnswer::No) != PromptAnswer::Yes) {
        return;
    }
    OpenFileOnDesktop(path);
}

void TMessageView::SaveAttachmentAs() {
    const QListWidgetItem* item = lstAttachments_->currentItem();
    if (!item) return;
    const QString source = item->data(Qt::UserRole).toString();
    const QString target = QFileDialog::getSaveFileName(this, QStringLiteral("Save as..."),
                                                        QFileInfo(source).fileName(),
                                                        QStringLiteral("All files (*.*)"));
    if (target.isEmpty()) return;
    // QFile::copy does not overwrite an existing file. The file dialog already asked about
    // replacing it, so the old file is removed first.
    if (QFile::exists(target)) QFile::remove(target);
    if (!QFile::copy(source, target)) {
        ReportError(QuoteFailure("Could not copy " + ToStd(source) + " to " + ToStd(target)) +
                    " has occured while saving an attachment.");
        return;
    }
    // A saved copy is data, never a program: no execute bit, whatever the source had.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TMessageView::ShowMessage(const cPR3Message& rec, bool scanLinks) {
    lblSubject_->SetFullText(ToQ(rec.Subject));
    lblFrom_->SetFullText(ToQ(rec.FromName));
    lblTo_->SetFullText(ToQ(rec.SendTo));
    // The three branches are HTML as HTML, plain text converted to HTML for its links, or plain
    // text as is.
    if (rec.IsHtml) {
        ShowHtmlBody(rec);
    } else if (scanLinks) {
        ShowBodyHtml(PlainTextToHtml(rec.Body));
    } else {
        ShowBodyPlain(rec.Body);
    }
    lstAttachments_->clear();
    // Set before the early return, so a message without attachments also hides the panel left by
    // the previous one.
    attachmentsPanel_->setVisible(rec.HasAttachments);
    if (!rec.HasAttachments) return;
    QFileIconProvider icons;
    for (const std::string& path : rec.Attachments) {
        const QString file = ToQ(path);
        auto* item = new QListWidgetItem(icons.icon(QFileInfo(file)), QFileInfo(file).fileName());
        item->setData(Qt::UserRole, file);
        item->setToolTip(file);
        lstAttachments_->addItem(item);
    }
}

void TMessageView::ShowHtmlBody(const cPR3Message& rec) {
    // The note appears only when the engine is unavailable and there is something to say.
    lblEngineNote_->setVisible(!useEngine_ && !lblEngineNote_->text().isEmpty());
    if (!useEngine_) {
        // The pictures of the message's own parts are set before the HTML, so the viewer can
        // resolve them while it lays the body out.
        viewer_->SetInlineImages(TInlineImages(rec.Body, rec.Attachments));
        ShowBodyHtml(rec.Body);
        return;
    }
    showingEngine_ = true;
    viewer_->hide();
    // Clearing the hidden viewer drops the previous body, so nothing of it remains selectable.
    viewer_->clear();
    htmlPane_->show();
    htmlPane_->Show(rec);
}

void TMessageView::ShowLightViewer() {
    lblEngineNote_->hide();
    // When the light viewer is already in place, only the note is hidden.
    if (!showingEngine_) return;
    showingEngine_ = false;
    // The pane is emptied before hiding, so the engine no longer holds the last HTML message.
    htmlPane_->Clear();
    htmlPane_->hide();
    viewer_->show();
}

void TMessageView::ShowBodyHtml(const TLineList& lines) {
    ShowLightViewer();
    // Undoes the fixed font that ShowBodyPlain may have set.
    viewer_->setCurrentFont(viewer_->font());
    viewer_->setHtml(JoinLines(lines));
}

void TMessageView::ShowBodyPlain(const TLineList& lines) {
    ShowLightViewer();
    viewer_->SetInlineImages(TInlineImages());
    // Clearing before setting the font makes the fixed font apply to the new document.
    viewer_->clear();
    viewer_->setCurrentFont(fixedFont_);
    viewer_->setPlainText(JoinLines(lines));
}

void TMessageView::Clear() {
    for (TElidedLabel* label : {lblSubject_, lblFrom_, lblTo_}) label->SetFullText(QString());
    ShowLightViewer();
    viewer_->SetInlineImages(TInlineImages());
    viewer_->clear();
    lstAttachments_->clear();
    attachmentsPanel_->hide();
}

QWidget* TMessageView::BodyWidget() const {
    // The engine's view exists only after an HTML message was shown there; until then the light
    // viewer is the body.
    if (showingEngine_ && htmlPane_->View()) return htmlPane_->View();
    return viewer_;
}

bool TMessageView::BodyHasFocus() const {
    const QWidget* body = BodyWidget();
    // The ancestor test covers an engine view whose focus sits in a child widget.
    return body->hasFocus() || body->isAncestorOf(QApplication::focusWidget());
}

void TMessageView::CopySelection() {
    if (showingEngine_) return htmlPane_->CopySelection();
    viewer_->copy();
}

void TMessageView::SelectAllBody() {
    if (showingEngine_) return htmlPane_->SelectAll();
    viewer_->selectAll();
}

void TMessageView::PrintBody(QPrinter& printer) {
    // When the engine pane reports that it could not print, the light viewer prints instead.
    if (showingEngine_ && htmlPane_->Print(&printer)) return;
    viewer_->print(&printer);
}

QString TMessageView::SubjectText() const { return lblSubject_->FullText(); }

void TMessageView::SetHeadersVisible(bool on) {
    // Remembered even in full-screen, so PlaceBodyPanel can restore it on the way back.
    headersVisible_ = on;
    if (!fullScreen_) headersPanel_->setVisible(on);
}

void TMessageView::PlaceBodyPanel(QWidget* holder, bool showHeaders) {
    if (holder) {
        fullScreen_ = true;
        // Adding the panel to the holder's layout reparents it out of the splitter; `holder` must
        // already have a layout.
        holder->layout()->addWidget(bodyPanel_);
        headersPanel_->setVisible(showHeaders);
        bodyPanel_->show();
        // The focus goes to the body, so the keys the main window watches there reach it at once.
        BodyWidget()->setFocus();
        return;
    }
    fullScreen_ = false;
    // Index 0 puts the body back above the attachment panel.
    splitter_->insertWidget(0, bodyPanel_);
    headersPanel_->setVisible(headersVisible_);
    bodyPanel_->show();
}

void TMessageView::SetFonts(const QFont& headerFont, const QFont& bodyFont, const QFont& fixedFont,
                            const QColor& bodyColour) {
    for (TElidedLabel* label : {lblSubject_, lblFrom_, lblTo_}) {
        QFont f = label->font();
        // Only the family is taken, so each label keeps its own size and weight.
        f.setFamily(headerFont.family());
        label->setFont(f);
    }
    viewer_->setFont(bodyFont);
    fixedFont_ = fixedFont;
    QPalette pal = viewer_->palette();
    pal.setColor(QPalette::Text, bodyColour);
    // The body background takes the view's window colour, so it matches the surrounding panel.
    pal.setColor(QPalette::Base, palette().color(QPalette::Window));
    viewer_->setPalette(pal);
}
