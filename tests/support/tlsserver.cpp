/*
 * Runs an HTTPS server on a thread of its own. The constructor makes a key and certificate,
 * registers one answer for GET and POST on every path, binds a port and returns only when the
 * server runs, so baseUrl() can be used at once. The request count is atomic because the server's
 * threads raise it while the test's thread reads it. The destructor must stop the server before it
 * joins the thread, or the join would never end.
 */
#include "tlsserver.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

struct KeyDeleter
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct CertDeleter
{
    void operator()(X509 *cert) const { X509_free(cert); }
};

// A P-256 key and a certificate for IP 127.0.0.1 signed with it, valid from now for a day.
std::pair<std::unique_ptr<X509, CertDeleter>, std::unique_ptr<EVP_PKEY, KeyDeleter>> selfSigned()
{
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(EVP_EC_gen("P-256"));
    std::unique_ptr<X509, CertDeleter> cert(X509_new());
    if (!key || !cert)
        throw std::runtime_error("TlsServer: cannot make a key");
    // X.509 counts versions from zero: 2 means version 3, the one that may carry extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), long(std::time(nullptr)));
    // The validity starts a minute back, so a client checking at once doesn't find the certificate
    // not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, as in any self-signed certificate.
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    X509_EXTENSION *san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
    // Signing comes last because the signature covers the fields and extensions set before it.
    // X509_add_ext adds a copy, so san is still ours to free.
    if (!san || !X509_add_ext(cert.get(), san, -1) || !X509_sign(cert.get(), key.get(), EVP_sha256()))
        throw std::runtime_error("TlsServer: cannot sign the certificate");
    X509_EXTENSION_free(san);
    return { std::move(cert), std::move(key) };
}

} // namespace

struct TlsServer::Private
{
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    std::atomic<int> requests { 0 };
};

TlsServer::TlsServer(const QByteArray &body)
    : d(std::make_unique<Private>())
{
    auto [cert, key] = selfSigned();
    d->server = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
    if (!d->server->is_valid())
        throw std::runtime_error("TlsServer: the TLS context is not valid");
    const std::string content = body.toStdString();
    auto answer = [this, content](const httplib::Request &, httplib::Response &res) {
        ++d->requests;
        res.set_content(content, "application/json");
    };
    d->server->Get(".*", answer);
    d->server->Post(".*", answer);
    d->server->set_keep_alive_max_count(1);
    // Binding happens before the thread starts, so the port the system picked is known here.
    d->port = d->server->bind_to_any_port("127.0.0.1");
    if (d->port <= 0)
        throw std::runtime_error("TlsServer: cannot listen on 127.0.0.1");
    d->thread = std::thread([this] { d->server->listen_after_bind(); });
    // Without this wait an early stop() could come before the server runs and have no effect.
    while (!d->server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TlsServer::~TlsServer()
{
    d->server->stop();
    d->thread.join();
}

QString TlsServer::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(d->port);
}

int TlsServer::requests() const
{
    return d->requests;
}
