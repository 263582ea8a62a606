// libFuzzer target for custom uploader files. The input is a file's bytes,
// optionally followed by a NUL and a host's reply body. Reading never
// crashes; an accepted file gives a plan whose URL is http(s) and holds no
// space or control character, whose masked printout shows none of the
// file's header, argument or parameter values, and the reply is read into
// links or an error text that shows none of them either.
#include <QRegularExpression>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "upload/custom/Masking.h"
#include "upload/custom/RequestPlan.h"
#include "upload/custom/UploadReply.h"
#include "upload/custom/UploaderFile.h"

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

// Values masking must hide: long enough to tell from ordinary words, and
// without '*', which the mask itself is made of.
QStringList Secrets(const UploaderFile& f, const RequestPlan& plan)
{
    QStringList out;
    for (const NamedValues* list : {&f.headers, &f.arguments, &f.parameters, &plan.headers, &plan.fields})
        for (const auto& nv : *list)
            if (nv.value.size() >= 3 && !nv.value.contains(u'*')) out << nv.value;
    return out;
}

void CheckHidden(const QString& text, const QStringList& secrets)
{
    for (const QString& s : secrets) Check(!text.contains(s));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype nul = input.indexOf('\0');
    const UploaderFile f = readUploaderFile(nul < 0 ? input : input.left(nul));
    if (!f.usable()) {
        Check(!f.problems.isEmpty());
        return 0;
    }
    const PlanResult result = planRequest(f, QStringLiteral("/tmp/a b.jpg"), [](qsizetype n) { return n - 1; });
    if (!result.plan) {
        Check(!result.problems.isEmpty());
        return 0;
    }
    const RequestPlan& plan = *result.plan;
    static const QRegularExpression web(QStringLiteral("^https?://[^\\x00-\\x20\\x7f]+$"),
                                        QRegularExpression::CaseInsensitiveOption);
    Check(web.match(plan.url).hasMatch());
    const QStringList secrets = Secrets(f, plan);
    CheckHidden(planPrintout(plan, Masker(f, &plan)).join(u'\n'), secrets);

    HostReply reply;
    reply.status = 200;
    reply.body = nul < 0 ? QByteArray() : input.mid(nul + 1);
    reply.headers = {{"Location", reply.body.left(40)}};
    const UploadLinks links = readUploadReply(f, reply, QStringLiteral("a b.jpg"));
    Check(links.ok() != links.url.isEmpty());
    // Only the file's own values: the plan's evaluated ones may differ.
    CheckHidden(links.error, Secrets(f, RequestPlan{}));
    return 0;
}
