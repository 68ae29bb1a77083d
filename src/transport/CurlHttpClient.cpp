/*
 * Carries out one HTTP request per Send call through libcurl's easy interface, allowing only http
 * and https for the request and for every redirect. Curl hands the body bytes it receives to
 * TakeBody, which collects them in a Transfer up to the request's size limit. While the exchange
 * runs, curl calls Progress, which runs the pump and aborts once Cancel has set the flag. Failure
 * maps a failed transfer to an EHttpError kind. A finished transfer becomes an HttpResponse
 * whatever its status.
 */
#include <curl/curl.h>

#include <cctype>
#include <cstdio>
#include <mutex>

#include "transport/HttpClient.h"

namespace {

// Lives on Send's stack for one perform and reaches both callbacks through their user pointer;
// pump and cancelled point at the client's own members.
struct Transfer {
    std::string body;
    std::size_t limit = 0;
    bool tooLarge = false;
    const Pump* pump = nullptr;
    const bool* cancelled = nullptr;
};

size_t TakeBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // The check runs before appending, so the body never exceeds limit: with 1048576 allowed and
    // 1048000 held, a 1000-byte chunk is refused whole, not cut.
    if (transfer->body.size() + bytes > transfer->limit) {
        transfer->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    transfer->body.append(data, bytes);
    return bytes;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->pump && *transfer->pump) (*transfer->pump)();
    // A nonzero return makes curl abort with CURLE_ABORTED_BY_CALLBACK, which Failure maps to
    // Cancelled.
    return *transfer->cancelled ? 1 : 0;
}

void InitOnce() {
    static std::once_flag once;
    // call_once runs the global init exactly once, even when several clients are constructed at
    // the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

EHttpError Failure(CURLcode code, const Transfer& transfer, const std::string& url) {
    const std::string detail = std::string(curl_easy_strerror(code)) + " (" + url + ")";
    // Checked before the code, since a refused chunk reaches here as curl's write error, which the
    // switch would report as Other.
    if (transfer.tooLarge)
        return EHttpError(EHttpError::TooLarge, "The answer is too large: " + url);
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return EHttpError(EHttpError::HostNotFound, detail);
        case CURLE_COULDNT_CONNECT:
            return EHttpError(EHttpError::Refused, detail);
        case CURLE_OPERATION_TIMEDOUT:
            return EHttpError(EHttpError::Timeout, detail);
        case CURLE_ABORTED_BY_CALLBACK:
            return EHttpError(EHttpError::Cancelled, detail);
        case CURLE_UNSUPPORTED_PROTOCOL:
            return EHttpError(EHttpError::Refusal, detail);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
            return EHttpError(EHttpError::TlsFailed, detail);
        default:
            return EHttpError(EHttpError::Other, detail);
    }
}

std::string Info(CURL* curl, CURLINFO what) {
    char* text = nullptr;
    // text stays null when curl has no such value, for example no redirect target, which gives an
    // empty string.
    curl_easy_getinfo(curl, what, &text);
    return text ? text : "";
}

}  // namespace

std::string UrlEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // Each byte outside letters, digits and - . _ ~ becomes %XX in upper-case hex, each byte
        // of a multibyte UTF-8 character included; a space gives %20, not +.
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        out += UrlEncode(name) + '=' + UrlEncode(value);
    }
    return out;
}

CurlHttpClient::CurlHttpClient() { InitOnce(); }
CurlHttpClient::~CurlHttpClient() = default;

HttpResponse CurlHttpClient::Send(const HttpRequest& request) {
    // Reset per request, so a Cancel aimed at an earlier request does not end this one.
    cancelled_ = false;
    // The handle is cleaned up on every exit from Send, the throws included.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) throw EHttpError(EHttpError::Other, "The HTTP client could not start.");
    Transfer transfer;
    transfer.limit = request.maxBodyBytes;
    transfer.pump = &pump_;
    transfer.cancelled = &cancelled_;

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // With maxRedirects 0 curl does not follow, and the target is read afterwards from
    // CURLINFO_REDIRECT_URL into location.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutMs));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, TakeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    // Curl calls the progress function only with NOPROGRESS off; without this line neither the
    // pump nor Cancel would take effect.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "PostRider");
    if (!trustedCAFile_.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, trustedCAFile_.c_str());

    struct curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    if (request.method == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.c_str());
        // The explicit size lets the body hold NUL bytes; curl reads request.body during perform,
        // and request outlives that call.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
        headers = curl_slist_append(headers, ("Content-Type: " + request.contentType).c_str());
    }
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    const CURLcode code = curl_easy_perform(c);
    // Freed only after perform, because curl reads the header list throughout the transfer.
    curl_slist_free_all(headers);
    if (code != CURLE_OK) throw Failure(code, transfer, request.url);

    HttpResponse response;
    long status = 0;
    // Any status, 4xx, 5xx and an unfollowed 3xx included, comes back as a response rather than an
    // exception.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    response.body = std::move(transfer.body);
    response.contentType = Info(c, CURLINFO_CONTENT_TYPE);
    response.finalUrl = Info(c, CURLINFO_EFFECTIVE_URL);
    response.location = Info(c, CURLINFO_REDIRECT_URL);
    return response;
}
