// HTTP(S) requests for the core: token endpoints of sign-in providers and the look-up of
// account settings. The interface lets tests answer from local servers or tables; the
// real client (CurlHttpClient) speaks only http and https, bounds the time and the size
// of every answer, and follows redirects only when the request allows it.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/Desktop.h"

struct HttpRequest {
    std::string url;
    std::string method = "GET";  // "GET" or "POST"
    std::string body;            // sent with POST
    std::string contentType = "application/x-www-form-urlencoded";
    std::vector<std::pair<std::string, std::string>> headers;
    int timeoutMs = 10000;               // the whole exchange, connection included
    std::size_t maxBodyBytes = 1 << 20;  // a longer answer fails with TooLarge
    int maxRedirects = 0;                // 0: a redirect is the answer (see `location`)
};

struct HttpResponse {
    int status = 0;
    std::string body;
    std::string contentType;
    std::string finalUrl;  // the URL that answered, after the redirects followed
    std::string location;  // the target of a redirect that was not followed
};

// A request that got no HTTP answer: the host unknown, refused, timed out, a bad
// certificate, an answer over the size limit, a scheme other than http/https.
class EHttpError : public std::runtime_error {
  public:
    enum Kind { HostNotFound, Refused, Timeout, TlsFailed, TooLarge, Cancelled, Refusal, Other };
    EHttpError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

class IHttpClient {
  public:
    virtual ~IHttpClient() = default;
    // Throws EHttpError when no answer came; any HTTP status is an answer.
    virtual HttpResponse Send(const HttpRequest& request) = 0;
};

// Form encoding of `application/x-www-form-urlencoded` bodies and query strings.
std::string UrlEncode(std::string_view text);
std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields);

class CurlHttpClient : public IHttpClient {
  public:
    CurlHttpClient();
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    // Called while a request waits, so a window stays responsive.
    void SetPump(Pump pump) { pump_ = std::move(pump); }
    // An extra CA certificate file (PEM) trusted beside the system's store.
    void SetTrustedCAFile(std::string path) { trustedCAFile_ = std::move(path); }
    // Ends the request in progress with Cancelled (from the pump, say).
    void Cancel() { cancelled_ = true; }

    HttpResponse Send(const HttpRequest& request) override;

  private:
    Pump pump_;
    std::string trustedCAFile_;
    bool cancelled_ = false;
};
