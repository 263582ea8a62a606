// A receiving end for the upload benchmark: accepts one request at a time on
// 127.0.0.1, throws the body away and answers with a page that carries a
// link between server 1's markers. Prints its port on the first line. With
// a certificate and its key (PEM files) it speaks TLS.
//   tw_bench_upload_sink [padding bytes before the link in the page] [cert key]

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// One accepted connection, plain or TLS.
struct Peer {
    // Borrowed: main accepts the descriptor and closes it after serve returns.
    int fd;
    // Null on a plain connection; recv and send choose their route by it.
    SSL* ssl;
    ssize_t recv(char* buffer, std::size_t size) const
    {
        // Zero (the peer closed) and negative (an error) both reach the callers, which treat any
        // result <= 0 as the end of the connection.
        return ssl ? SSL_read(ssl, buffer, static_cast<int>(size)) : ::recv(fd, buffer, size, 0);
    }
    ssize_t send(const char* data, std::size_t size) const
    {
        // MSG_NOSIGNAL covers the plain route only. SSL_write has no such flag, which is why main
        // ignores SIGPIPE when it loads a certificate.
        return ssl ? SSL_write(ssl, data, static_cast<int>(size)) : ::send(fd, data, size, MSG_NOSIGNAL);
    }
};

// Loops because one send may take only part of the data. A failure ends it silently, and the
// caller is not told.
void sendAll(const Peer& peer, const std::string& s)
{
    std::size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = peer.send(s.data() + done, s.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::size_t gPadding = 0;

void serve(const Peer& peer)
{
    std::vector<char> buf(1 << 20);
    std::string head;
    std::size_t headEnd;
    // One read may end inside the header or run on into the body, so head can hold body bytes past
    // headEnd.
    while ((headEnd = head.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = peer.recv(buf.data(), buf.size());
        if (n <= 0) return;
        head.append(buf.data(), static_cast<std::size_t>(n));
    }
    long long length = 0;
    for (const char* name : {"\r\nContent-Length: ", "\r\ncontent-length: "}) {
        const std::size_t at = head.find(name);
        // Both spellings are 18 characters long with their line break, colon and space, so at + 18
        // is the first digit, and atoll stops at the carriage return. A match past headEnd is body
        // data and is ignored; with no match the length stays 0.
        if (at != std::string::npos && at < headEnd) length = std::atoll(head.c_str() + at + 18);
    }
    // An absent text gives npos, the largest size_t, so the comparison fails. The interim answer
    // has to go out before the body is read, since the client may hold the body back until it
    // comes.
    if (head.find("100-continue") < headEnd) sendAll(peer, "HTTP/1.1 100 Continue\r\n\r\n");
    // The 4 is the blank line's \r\n\r\n. With headEnd 200, 1204 bytes in head and a length of
    // 5000, 1000 body bytes are already here and 4000 are left to read.
    long long left = length - static_cast<long long>(head.size() - headEnd - 4);
    while (left > 0) {
        const ssize_t n = peer.recv(buf.data(), buf.size());
        if (n <= 0) return;
        left -= n;
    }
    const std::string page = std::string(gPadding, ' ') +
                             "<p style=\"font-size: 15pt;\">Direct <a style='font-size: 15pt;' "
                             "href='http://127.0.0.1/i/bench.jpg'>link</a> received " +
                             std::to_string(length) + "</p>";
    sendAll(peer, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(page.size()) +
                      "\r\nConnection: close\r\n\r\n" + page);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1) gPadding = std::strtoull(argv[1], nullptr, 10);
    SSL_CTX* ctx = nullptr;
    if (argc > 3) {
        std::signal(SIGPIPE, SIG_IGN);
        ctx = SSL_CTX_new(TLS_server_method());
        if (SSL_CTX_use_certificate_chain_file(ctx, argv[2]) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx, argv[3], SSL_FILETYPE_PEM) != 1) {
            std::fprintf(stderr, "sink: cannot load %s and %s\n", argv[2], argv[3]);
            return 1;
        }
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the kernel picks a free one; getsockname reads it back for printing.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 8) != 0) {
        std::perror("sink");
        return 1;
    }
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    std::printf("%u\n", ntohs(a.sin_port));
    // Into a pipe stdout is fully buffered, and the loop below never ends, so without the flush a
    // waiting script would not see the port.
    std::fflush(stdout);
    for (;;) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0) continue;
        SSL* ssl = ctx ? SSL_new(ctx) : nullptr;
        if (ssl) SSL_set_fd(ssl, fd);
        // A failed handshake skips serve but still falls through to the freeing and closing below.
        if (!ssl || SSL_accept(ssl) == 1) serve({fd, ssl});
        if (ssl) {
            // The TLS closing notice needs the socket still open, so it goes before close.
            // SSL_set_fd leaves the descriptor with its caller, so SSL_free does not close it.
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        ::close(fd);
    }
}
