// The HTTP client against one-connection scripted servers on the loopback address: what an
// answer is, and what ends a request without one.
#include <gtest/gtest.h>

#include <string>

#include "ScriptedServer.h"
#include "transport/HttpClient.h"

namespace {

// Builds a loopback URL to the scripted server's port; the path defaults to /config.xml.
std::string Url(const ScriptedServer& server, const std::string& path = "/config.xml") {
    return "http://127.0.0.1:" + std::to_string(server.Port()) + path;
}

// By default a request has a 1 MiB body cap and 5000 ms to be answered.
HttpRequest Request(const std::string& url, std::size_t maxBody = 1 << 20, int timeoutMs = 5000) {
    HttpRequest request;
    request.url = url;
    request.maxBodyBytes = maxBody;
    request.timeoutMs = timeoutMs;
    return request;
}

ScriptedServer Answering(const std::string& reply) {
    // The server answers the first line it gets, the request line, with the whole reply.
    return ScriptedServer({{ScriptedServer::kAnyLine, {reply}, 60, 1, true}});
}

}  // namespace

TEST(HttpClient, AnAnswerCarriesItsStatusTypeAndBodyAndARedirectIsNotFollowedUnasked) {
    ScriptedServer ok =
        Answering("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 5\r\n\r\n<a/>\n");
    CurlHttpClient client;
    HttpResponse response = client.Send(Request(Url(ok)));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.contentType, "text/xml");
    EXPECT_EQ(response.body, "<a/>\n");
    ok.Finish();
    // The request line carries the method and only the path of the URL.
    EXPECT_EQ(ok.Received().front(), "GET /config.xml HTTP/1.1");

    ScriptedServer moved = Answering(
        "HTTP/1.1 301 Moved\r\nLocation: http://elsewhere.invalid/x\r\nContent-Length: 0\r\n\r\n");
    // The same client is reused. The 301 is returned as it is, with its Location, and nothing is
    // fetched from there.
    response = client.Send(Request(Url(moved)));
    EXPECT_EQ(response.status, 301);
    EXPECT_EQ(response.location, "http://elsewhere.invalid/x");
}

TEST(HttpClient, APostSendsItsFormEncoded) {
    ScriptedServer server = Answering("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
    CurlHttpClient client;
    HttpRequest request = Request(Url(server, "/token"));
    request.method = "POST";
    request.body = FormEncode({{"code", "a b&c"}, {"redirect_uri", "http://127.0.0.1:5/"}});
    // A space becomes %20, not +, and &, : and / inside values are escaped; = and & join the
    // pairs.
    EXPECT_EQ(request.body, "code=a%20b%26c&redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2F");
    EXPECT_EQ(client.Send(request).body, "{}");
    server.Finish();
    EXPECT_EQ(server.Received().front(), "POST /token HTTP/1.1");
}

TEST(HttpClient, NoAnswerEndsTheRequestWithItsKind) {
    const std::string big(4096, 'x');
    ScriptedServer tooLarge = Answering("HTTP/1.1 200 OK\r\nContent-Length: 4096\r\n\r\n" + big);
    // This server answers nothing, so only the 300 ms timeout ends that request.
    ScriptedServer silent({{ScriptedServer::kAnyLine, {}, 60, 1, false}});
    struct Case {
        HttpRequest request;
        EHttpError::Kind kind;
    } cases[] = {
        {Request(Url(tooLarge), 1000), EHttpError::TooLarge},
        {Request(Url(silent), 1 << 20, 300), EHttpError::Timeout},
        {Request("http://127.0.0.1:1/"), EHttpError::Refused},
        {Request("file:///etc/passwd"), EHttpError::Refusal},
    };
    // 4096 body bytes against a 1000-byte cap give TooLarge. The connection to port 1 is expected
    // to be refused, giving Refused. A file URL is turned down by the client itself as Refusal.
    CurlHttpClient client;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.url);
        try {
            client.Send(c.request);
            // Send returned where an EHttpError was expected.
            ADD_FAILURE() << "answered";
        } catch (const EHttpError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
        }
    }
}
