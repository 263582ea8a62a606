/*
 * Evaluates the uploader's result templates over one reply and returns either links or an error
 * text. One context serves the URL, the optional links and ErrorMessage. The local why stays empty
 * on success; once set, it leads to a result with no links and a masked error.
 */
#include "upload/custom/UploadReply.h"

#include "upload/custom/DeliverableLink.h"
#include "upload/custom/Masking.h"

UploadLinks readUploadReply(const UploaderFile& f, const HostReply& reply, const QString& fileName,
                            const RequestPlan* plan)
{
    TemplateContext context;
    context.reply = &reply;
    context.fileName = fileName;
    context.regexList = f.regexList;
    context.responseKind = f.responseKind;
    // One call that finds nothing drops the whole text, so a thumbnail link is left out and an
    // ErrorMessage gives way to why.
    const auto found = [&](const QString& text) {
        const TemplateResult r = evaluateTemplate(text, f.syntax, context);
        return r.notFound.isEmpty() && r.errors.isEmpty() ? r.text.trimmed() : QString();
    };
    // Without a URL template the whole reply is the link.
    const QString urlTemplate =
        f.url.trimmed().isEmpty()
            ? (f.syntax == TemplateSyntax::Newer ? QStringLiteral("{response}") : QStringLiteral("$response$"))
            : f.url;
    UploadLinks links;
    QString why;
    // Redirect statuses are below 400 and still go through the URL template.
    if (reply.status >= 400) {
        why = QStringLiteral("The host answered with status %1.").arg(reply.status);
    } else {
        const TemplateResult url = evaluateTemplate(urlTemplate, f.syntax, context);
        // The URL is not read through found, which would lose the list of failed calls that the
        // message needs.
        const QStringList missing = url.errors + url.notFound;
        if (!missing.isEmpty() || url.text.trimmed().isEmpty())
            why = QStringLiteral("The URL template found nothing in the host's reply%1")
                      .arg(missing.isEmpty() ? QStringLiteral(".")
                                             : QStringLiteral(": ") + missing.join(QStringLiteral("; ")) + u'.');
        else if (!isDeliverableLink(url.text.trimmed()))
            why = kNoLinkMessage;
        else
            links = {url.text.trimmed(), found(f.thumbnailUrl), found(f.deletionUrl), {}};
    }
    if (!why.isEmpty()) {
        const QString message = f.errorMessage.isEmpty() ? QString() : found(f.errorMessage);
        links = {{}, {}, {}, Masker(f, plan).mask(message.isEmpty() ? why : message)};
    }
    return links;
}
