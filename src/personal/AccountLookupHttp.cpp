// The autoconfig steps of TAccountLookup: the URLs of a domain, and one URL fetched with
// the redirects it may follow.
#include "personal/AccountLookup.h"
#include "personal/AutoconfigXml.h"
#include "personal/MailDomain.h"

namespace {

// After the first answer, at most three same-host redirects are followed. A fourth redirect status
// is returned as the response, and FromUrl then reports it as NothingFound with its HTTP status.
constexpr int kMaxSameHostRedirects = 3;
constexpr const char* kPath = "/mail/config-v1.1.xml";

bool IsRedirect(int status) { return status >= 300 && status < 400; }

bool OverPlainHttp(const std::string& url) { return url.rfind("http://", 0) == 0; }

// The answer for `request`, following redirects on the same host only; `request.url`
// becomes the URL that answered, `plain` tells whether any hop was plain HTTP. Empty,
// with `refused` set, for a redirect to another host.
std::optional<HttpResponse> FetchOnSameHost(IHttpClient& http, HttpRequest& request, bool& plain,
                                            std::string& refused) {
    // Set from the first URL and afterwards only ORed, so one plain-HTTP hop anywhere marks the
    // whole answer as plain, for example https, then http, then https.
    plain = OverPlainHttp(request.url);
    HttpResponse response = http.Send(request);
    for (int hops = 0; IsRedirect(response.status) && hops < kMaxSameHostRedirects; ++hops) {
        const std::string target = response.location;  // made absolute by the client
        // A target whose host cannot be read counts as another host and is refused as well. Every
        // hop followed so far has had the first URL's host, so comparing with the last hop
        // compares with the first.
        if (UrlHost(target).empty() || UrlHost(target) != UrlHost(request.url)) {
            refused = response.location;
            return std::nullopt;
        }
        plain |= OverPlainHttp(target);
        // The URL is updated before the next Send so that the caller learns which URL answered.
        // The timeout and the body limit carry over to every hop.
        request.url = target;
        response = http.Send(request);
    }
    return response;
}

}  // namespace

std::optional<TFoundSettings> TAccountLookup::FromAutoconfig(const std::string& domain,
                                                             bool withWellKnown) {
    // The address goes into the query URL-encoded. The well-known URL is built without the query.
    const std::string query = "?emailaddress=" + UrlEncode(address_);
    std::vector<std::string> urls = {"https://autoconfig." + domain + kPath + query};
    if (withWellKnown) urls.push_back("https://" + domain + "/.well-known/autoconfig" + kPath);
    // The plain-HTTP URL comes last, so an HTTPS answer always wins over it.
    urls.push_back("http://autoconfig." + domain + kPath + query);
    for (const std::string& url : urls) {
        // Checked before each URL, so a cancel stops the next fetch from starting.
        if (cancelled_) return std::nullopt;
        if (std::optional<TFoundSettings> found = FromUrl(url)) return found;
    }
    return std::nullopt;
}

std::optional<TFoundSettings> TAccountLookup::FromUrl(const std::string& firstUrl) {
    // Every report for this fetch names the first URL, even when a redirect led elsewhere. The URL
    // that answered goes only into Where.
    Report(firstUrl, TLookupStep::Started);
    HttpRequest request;
    request.url = firstUrl;
    request.timeoutMs = Timeouts.HttpMs;
    request.maxBodyBytes = kMaxAutoconfigBytes;
    bool plain = false;
    std::string refused;
    try {
        const std::optional<HttpResponse> response =
            FetchOnSameHost(http_, request, plain, refused);
        if (!response) {
            Report(firstUrl, TLookupStep::Failed,
                   "redirected to another host, not followed: " + refused);
            return std::nullopt;
        }
        // Any status other than 200, including a redirect left after three hops, counts as
        // NothingFound rather than Failed.
        if (response->status != 200) {
            Report(firstUrl, TLookupStep::NothingFound, "HTTP " + std::to_string(response->status));
            return std::nullopt;
        }
        TAutoconfigReading reading = ReadAutoconfigXml(response->body, address_);
        if (!reading.Found) {
            Report(firstUrl, TLookupStep::NothingFound, reading.Problem);
            return std::nullopt;
        }
        // ReadAutoconfigXml leaves Where and NeedsConfirmation to the caller. Here they come from
        // the URL that answered and from whether any hop was plain HTTP.
        reading.Found->Where = request.url;
        reading.Found->NeedsConfirmation = plain;
        Report(firstUrl, TLookupStep::Found, reading.Found->Incoming.Host);
        return reading.Found;
    } catch (const EHttpError& e) {
        Report(firstUrl, TLookupStep::Failed, e.what());
    } catch (const EAutoconfigXml& e) {
        Report(firstUrl, TLookupStep::Failed, e.what());
    }
    return std::nullopt;
}
