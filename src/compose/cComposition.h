// What a composition window holds and how it is filled and turned into a stored record.
// The window shows a cCompositionContent; everything that decides what goes into it
// (defaults, prefixes, quoting, signatures) and what comes out of it lives here.
#pragma once

#include <string>
#include <vector>

#include "personal/CompositionRequest.h"
#include "store/cPR3Message.h"

class cAccounts;
class cSignatures;

// The options a new composition reads (sections "Message", "Replying", the default
// account), each with its default.
struct cCompositionSettings {
    std::string QuoteChar = ">";
    bool InsertDefSig = true;
    bool SigPositionBottom = false;  // false: the signature goes before the quoted text
    bool QuoteReplies = true;
    bool QuoteForwards = true;
    bool InsertDateTime = false;
    std::string ReplyFormat;
    std::string ReplyPrefix = "Re:";
    std::string ForwardPrefix = "FW:";
    std::string DefSubject;
    std::string DefBCC;
    std::string DefaultAccount;

    // From the options file of the current locations.
    static cCompositionSettings Read();
};

// What places a composition in its conversation: its own Message-ID and, for a reply, the
// In-Reply-To and References it carries. Kept unchanged through every save and re-edit,
// so the message goes out, and is filed, under the id it had from the start.
struct cThreadFields {
    std::string MessageId;
    std::string InReplyTo;
    std::string References;
};

// The fields of a composition window.
struct cCompositionContent {
    std::string To;
    std::string CC;
    std::string BCC;
    std::string Subject;
    std::string Account;  // the account name to select
    TLineList Body;
    TLineList Attachments;  // full paths, in list order
    // The control that takes the focus: "edtTo", "edtSubject" or "RichEdit".
    std::string FocusTarget = "edtTo";
    // The body line the caret starts on: 1 below an inserted date line, else 0.
    size_t CaretLine = 0;
    // Not shown; the window keeps it as it came and hands it back with the fields.
    cThreadFields Thread;
};

// Fills a new composition for `request`: the defaults of its kind, the subject prefix,
// the default To of a reply, the signature before or after the quote, the quote of the
// request's source message (a Reply or Forward without one quotes nothing), the two
// empty lines at the top and the date line. `now` is the date of the date line. Every
// kind gets a new Message-ID in the domain of its account's address; a reply also
// answers its source (ReplyThreadFields), a forward answers nothing.
cCompositionContent PrepareComposition(const cCompositionRequest& request,
                                       const cCompositionSettings& settings,
                                       const cAccounts& accounts, const cSignatures& signatures,
                                       double now);

// The signature name a composition for `account` uses: `given`, else the account's
// "SignatureToUse", else the default signature.
std::string ChooseSignatureName(const std::string& given, const std::string& account,
                                const cAccounts& accounts, const cSignatures& signatures);

// The user's own addresses: the "email" and "ReplyAddress" of every account, those
// that hold one. "Reply all" leaves them out of the recipients it copies.
std::vector<std::string> OwnAddresses(const cAccounts& accounts);

// The "email" of the account `account`, or of the default account when there is no such
// account; empty without any. Who redirects a message that came in on that account.
std::string AccountAddress(const cAccounts& accounts, const std::string& account);

// A stored message's fields shown again for editing ("Continue Editing", "Edit as new").
cCompositionContent ContentFromRecord(const cPR3Message& rec);

// The same with the record's thread fields: "Continue Editing" (`asNew` false) keeps its
// Message-ID, "Edit as new" makes a new one, as does a record stored without one; what
// the message answers stays either way.
cCompositionContent ContentForEditing(const cPR3Message& rec, const cAccounts& accounts,
                                      bool asNew);

// The thread fields of a reply to `source`: In-Reply-To and References after
// ReplyReferencesOf, the source's fields read from its header lines when its record holds
// none (a message stored before records kept them), and no Message-ID yet.
cThreadFields ReplyThreadFields(const cPR3Message& source);

// A new Message-ID in the domain of `account`'s address (the default account's when
// there is no such account, "localhost" without any).
std::string NewCompositionMessageId(const cAccounts& accounts, const std::string& account);

// The record to store: a fresh read, plain-text record dated now, the four fields as typed
// but each made one line, From, ReplyTo and Organization from the account, the header
// "X-Mailer-Version: v3.56", the attachments and the thread fields (a new Message-ID
// when the content has none).
cPR3Message BuildMessageFromComposition(const cCompositionContent& content,
                                        const cAccounts& accounts);

// The date line "Date&Time" inserts: local short date, a blank, local time.
std::string DateTimeLine(double now);

// The attachment paths that are no regular file now (named on the command line or
// dropped long ago, then moved or deleted).
std::vector<std::string> MissingAttachments(const TLineList& paths);
