#include "engine/io/certificate_check.h"

#include "engine/io/http_client.h"

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>
#include <vector>

namespace Engine {

namespace {

struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};
using Cert = std::unique_ptr<X509, CertFree>;

std::vector<Cert> ReadCertificates(std::span<const std::uint8_t> data) {
    std::vector<Cert> out;
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    if (text.find("-----BEGIN CERTIFICATE-----") != std::string_view::npos) {
        BIO* bio = BIO_new_mem_buf(data.data(), static_cast<int>(data.size()));
        if (!bio) return out;
        while (X509* c = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) out.emplace_back(c);
        BIO_free(bio);
        return out;
    }
    const unsigned char* p = data.data();
    const unsigned char* end = data.data() + data.size();
    while (p < end) {
        X509* c = d2i_X509(nullptr, &p, static_cast<long>(end - p));
        if (!c) return {};
        out.emplace_back(c);
    }
    return out;
}

} // namespace

bool CheckServerCertificate(std::span<const std::uint8_t> certificates, std::string_view host) {
    if (certificates.empty() || certificates.size() > (1u << 24) || host.empty()) return false;
    std::vector<Cert> chain = ReadCertificates(certificates);
    if (chain.empty()) return false;

    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
    if (!store || X509_STORE_set_default_paths(store.get()) != 1) return false;
    const auto extra = HttpClient::Settings().extraAuthority;
    if (!extra.empty() && X509_STORE_load_file(store.get(), extra.c_str()) != 1) return false;

    STACK_OF(X509)* rest = sk_X509_new_null();
    if (!rest) return false;
    for (std::size_t i = 1; i < chain.size(); ++i) sk_X509_push(rest, chain[i].get());

    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    bool ok = false;
    if (ctx && X509_STORE_CTX_init(ctx, store.get(), chain[0].get(), rest) == 1) {
        X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx);
        const std::string name(host);
        const bool named = X509_VERIFY_PARAM_set1_ip_asc(param, name.c_str()) == 1 ||
                           X509_VERIFY_PARAM_set1_host(param, name.data(), name.size()) == 1;
        ok = named && X509_verify_cert(ctx) == 1;
    }
    X509_STORE_CTX_free(ctx);
    sk_X509_free(rest); // the certificates themselves belong to chain
    return ok;
}

} // namespace Engine
