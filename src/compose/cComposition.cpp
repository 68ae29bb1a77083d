/*
 * Turns a composition request into the fields of a composition window, and turns such fields back
 * into a record to store. PrepareComposition starts from the defaults of the request's kind
 * (ApplyKind) and lets the request's own values override them. It then builds the body from the
 * request's lines, the signature and the quote, encodes the header fields, and assigns a
 * Message-ID. ContentFromRecord and ContentForEditing reopen a stored record;
 * BuildMessageFromComposition is the way back to a record.
 */
#include "compose/cComposition.h"

#include <filesystem>

#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "compose/ComposeText.h"
#include "mime/HeaderUtils.h"
#include "mime/MessageReferences.h"
#include "personal/cAccounts.h"
#include "personal/cSignatures.h"

// Opens and reads the options file on every call; nothing is cached.
cCompositionSettings cCompositionSettings::Read() {
    const IniFile ini(Locations().OptionsFile);
    cCompositionSettings s;
    s.QuoteChar = ReadOption(ini, opt::MsgQuoteChar);
    s.InsertDefSig = ReadOption(ini, opt::InsertDefSig);
    s.SigPositionBottom = ReadOption(ini, opt::SigPositionBottom);
    s.QuoteReplies = ReadOption(ini, opt::QuoteReplies);
    s.QuoteForwards = ReadOption(ini, opt::QuoteForwards);
    s.InsertDateTime = ReadOption(ini, opt::InsertDateTime);
    s.ReplyFormat = ReadOption(ini, opt::ReplyFormat);
    s.ReplyPrefix = ReadOption(ini, opt::ReplyPrefix);
    s.ForwardPrefix = ReadOption(ini, opt::ForwardPrefix);
    s.DefSubject = ReadOption(ini, opt::DefSubject);
    s.DefBCC = ReadOption(ini, opt::DefBCC);
    s.DefaultAccount = ReadOption(ini, opt::DefaultAccount);
    return s;
}

namespace {

// Quoting needs a source message, so even ForceQuote quotes nothing without one; a New composition
// quotes only when forced.
bool QuotingOn(const cCompositionRequest& r, const cCompositionSettings& s) {
    if (!r.Source) return false;
    return r.ForceQuote || (r.Kind == CompositionKind::Reply && s.QuoteReplies) ||
           (r.Kind == CompositionKind::Forward && s.QuoteForwards);
}

// Subject, focus target, account and forwarded attachments of the request's kind.
void ApplyKind(const cCompositionRequest& r, const cCompositionSettings& s,
               const cPR3Message& source, cCompositionContent& c) {
    switch (r.Kind) {
        case CompositionKind::New:
            c.Subject = s.DefSubject;
            c.FocusTarget = "edtTo";
            c.Account = s.DefaultAccount;
            break;
        case CompositionKind::Reply:
            c.Thread = ReplyThreadFields(source);
            // A reply goes to the source's Reply-To when it has one, else to its sender's address.
            c.To = source.ReplyTo.empty() ? source.FromEmail : source.ReplyTo;
            c.Subject = PrefixSubject(s.ReplyPrefix, source.Subject);
            // The recipient is already filled in, so the caret starts in the body.
            c.FocusTarget = "RichEdit";
            c.Account = source.Account;
            break;
        case CompositionKind::Forward:
            c.Subject = PrefixSubject(s.ForwardPrefix, source.Subject);
            c.FocusTarget = "edtTo";
            c.Account = source.Account;
            if (source.HasAttachments) c.Attachments = source.Attachments;
            break;
    }
}

// Returns false and leaves `body` unchanged when no name is given or the signature cannot be
// loaded; otherwise appends the signature's lines and one empty line after them.
bool AppendSignature(const cSignatures& signatures, const std::string& name, TLineList& body) {
    TLineList lines;
    if (name.empty() || !signatures.LoadSignature(name, lines)) return false;
    body.insert(body.end(), lines.begin(), lines.end());
    body.emplace_back();
    return true;
}

// The intro line or lines from ReplyFormat with the sender's name and date, followed by the
// quotable body with each line marked by QuoteChar.
void AppendQuote(const cCompositionSettings& s, const cPR3Message& source, TLineList& body) {
    const TLineList intro =
        FormatReplyIntro(s.ReplyFormat, source.FromName, FormatShortDateTime(source.Date));
    body.insert(body.end(), intro.begin(), intro.end());
    const TLineList quoted = QuoteLines(QuotableBody(source), s.QuoteChar);
    body.insert(body.end(), quoted.begin(), quoted.end());
}

}  // namespace

// For example, with no name given, an account whose signature is empty falls back to the default
// signature; the result can still be empty.
std::string ChooseSignatureName(const std::string& given, const std::string& account,
                                const cAccounts& accounts, const cSignatures& signatures) {
    if (!given.empty()) return given;
    std::string name = accounts.GetAccountSignature(account);
    if (name.empty()) name = signatures.GetDefaultSignature();
    return name;
}

cCompositionContent PrepareComposition(const cCompositionRequest& r, const cCompositionSettings& s,
                                       const cAccounts& accounts, const cSignatures& signatures,
                                       double now) {
    cCompositionContent c;
    // A Reply or Forward without a source works on an empty message, so ApplyKind reads an empty
    // subject and account from it.
    const cPR3Message source = r.Source.value_or(cPR3Message{});
    const bool quoting = QuotingOn(r, s);
    ApplyKind(r, s, source, c);
    // The request's values override the kind's defaults before the signature is chosen, so the
    // signature follows the final account.
    if (!r.To.empty()) c.To = r.To;
    if (!r.Account.empty()) c.Account = r.Account;
    const std::string signature = ChooseSignatureName(r.Signature, c.Account, accounts, signatures);
    if (!r.AttachmentFile.empty()) c.Attachments.push_back(r.AttachmentFile);
    if (!r.Subject.empty()) c.Subject = r.Subject;
    // When a New composition already has a recipient, the focus moves on to the subject.
    if (!r.To.empty() && r.Kind == CompositionKind::New) c.FocusTarget = "edtSubject";
    c.BCC = r.BCC.empty() ? s.DefBCC : r.BCC;
    c.CC = r.CC;
    c.Body = r.BodyLines;
    // With the signature on top the body reads: request lines, signature, empty line, intro,
    // quote. With it at the bottom the signature follows the quote.
    bool signed_ = false;
    if (s.InsertDefSig && !s.SigPositionBottom)
        signed_ = AppendSignature(signatures, signature, c.Body);
    if (quoting) AppendQuote(s, source, c.Body);
    if (s.InsertDefSig && s.SigPositionBottom)
        signed_ = AppendSignature(signatures, signature, c.Body);
    // For example, a signed body ["Sig", ""] becomes ["", "", "Sig", ""], leaving room to type
    // above the signature or quote.
    if (quoting || signed_) c.Body.insert(c.Body.begin(), 2, std::string());
    if (s.InsertDateTime) {
        c.Body.insert(c.Body.begin(), DateTimeLine(now));
        c.CaretLine = 1;
    }
    // Encoded only after every override, so the request's values and the defaults are treated
    // alike.
    for (std::string* field : {&c.To, &c.CC, &c.BCC, &c.Subject}) *field = HeaderFieldText(*field);
    // Every kind gets a new id here; the Thread set by ApplyKind for a reply has an empty
    // MessageId.
    c.Thread.MessageId = NewCompositionMessageId(accounts, c.Account);
    return c;
}

// Each account gives up to two entries; nothing is deduplicated.
std::vector<std::string> OwnAddresses(const cAccounts& accounts) {
    std::vector<std::string> own;
    for (const std::string& name : accounts.Names()) {
        const cAccount account = accounts.Read(name, false);
        for (const std::string* address : {&account.Email, &account.ReplyAddress}) {
            if (!address->empty()) own.push_back(*address);
        }
    }
    return own;
}

std::string AccountAddress(const cAccounts& accounts, const std::string& account) {
    // An empty or unknown account name falls back to the effective default account.
    const std::string name =
        !account.empty() && accounts.Exists(account) ? account : accounts.EffectiveDefaultAccount();
    return name.empty() ? std::string() : accounts.Read(name, false).Email;
}

// Thread stays empty, FocusTarget stays "edtTo" and CaretLine stays 0.
cCompositionContent ContentFromRecord(const cPR3Message& rec) {
    cCompositionContent c;
    c.Subject = rec.Subject;
    c.To = rec.SendTo;
    c.CC = rec.CC;
    c.BCC = rec.BCC;
    c.Account = rec.Account;
    c.Body = rec.Body;
    if (rec.HasAttachments) c.Attachments = rec.Attachments;
    return c;
}

cCompositionContent ContentForEditing(const cPR3Message& rec, const cAccounts& accounts,
                                      bool asNew) {
    cCompositionContent c = ContentFromRecord(rec);
    // `asNew` clears the id so the next line makes a new one; InReplyTo and References are kept in
    // both cases.
    c.Thread = {asNew ? std::string() : rec.MessageId, rec.InReplyTo, rec.References};
    if (c.Thread.MessageId.empty())
        c.Thread.MessageId = NewCompositionMessageId(accounts, c.Account);
    return c;
}

cThreadFields ReplyThreadFields(const cPR3Message& source) {
    // The source's own field, else its header line as received.
    const auto field = [&source](const std::string& kept, const char* name) {
        std::string line;
        if (!kept.empty() || !FindHeader(name, source.Headers, line)) return kept;
        return GetHeaderValue(line);
    };
    const TReplyReferences reply = ReplyReferencesOf(field(source.MessageId, "MESSAGE-ID:"),
                                                     field(source.InReplyTo, "IN-REPLY-TO:"),
                                                     field(source.References, "REFERENCES:"));
    // MessageId is left empty for PrepareComposition to fill.
    return {std::string(), reply.InReplyTo, reply.References};
}

std::string NewCompositionMessageId(const cAccounts& accounts, const std::string& account) {
    return NewMessageId(MessageIdDomain(AccountAddress(accounts, account)));
}

cPR3Message BuildMessageFromComposition(const cCompositionContent& content,
                                        const cAccounts& accounts) {
    cPR3Message rec;
    pr3m_Init(rec);
    rec.IsRead = true;
    rec.IsHtml = false;
    rec.HasAttachments = !content.Attachments.empty();
    rec.Subject = content.Subject;
    rec.SendTo = content.To;
    rec.CC = content.CC;
    rec.BCC = content.BCC;
    rec.Account = content.Account;
    // Stays default-constructed when the account is unnamed or unknown, so the From fields and
    // ReplyTo come out empty.
    cAccount account;
    if (!rec.Account.empty() && accounts.Exists(rec.Account))
        account = accounts.Read(rec.Account, false);
    rec.FromName = account.Name;
    rec.FromEmail = account.Email;
    rec.ReplyTo = account.ReplyAddress;
    rec.From = rec.FromName.empty() ? rec.FromEmail : rec.FromName + " <" + rec.FromEmail + ">";
    rec.Body = content.Body;
    rec.Headers.push_back("X-Mailer-Version: v3.56");
    if (!account.Organization.empty()) {
        rec.Headers.push_back("Organization: " + HeaderFieldText(account.Organization));
    }
    if (rec.HasAttachments) rec.Attachments = content.Attachments;
    // Content without an id gets a new one in the domain of the sender address actually used.
    rec.MessageId = content.Thread.MessageId.empty() ? NewMessageId(MessageIdDomain(rec.FromEmail))
                                                     : content.Thread.MessageId;
    rec.InReplyTo = content.Thread.InReplyTo;
    rec.References = content.Thread.References;
    // Called after every field is set, so it sees the final values.
    pr3m_MakeSingleLine(rec);
    return rec;
}

std::string DateTimeLine(double now) { return FormatShortDateTime(now); }

// The error_code overload makes a path that cannot be checked count as missing instead of
// throwing.
std::vector<std::string> MissingAttachments(const TLineList& paths) {
    std::vector<std::string> missing;
    for (const std::string& path : paths) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) missing.push_back(path);
    }
    return missing;
}
