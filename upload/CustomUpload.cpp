/*
 * Sends one capture the way an uploader file describes: the file is loaded, a plan is made from
 * it, the plan is copied into an HttpRequest with one of three kinds of body, and the links are
 * read out of the reply. A stage that reports a problem ends the upload there, with its message in
 * the result and the link empty. Texts built here from the uploader's name, its problems or an
 * exception go through a Masker first.
 */
#include "upload/CustomUpload.h"

#include <QFileInfo>
#include <memory>

#include "upload/FileBody.h"
#include "upload/UploadErrors.h"
#include "upload/custom/DeliverableLink.h"
#include "upload/custom/Masking.h"
#include "upload/custom/RequestPlan.h"
#include "upload/custom/UploadReply.h"

namespace {

UploadResult failure(const QString& message)
{
    return {QString(), message};
}

// The thumbnail and deletion links are opened by the desktop's opener
// later: only an http(s) link may get there, never a file: or other
// address a reply made up.
QString openable(const QString& link)
{
    // A refused link becomes empty rather than an error, so the upload still counts as successful
    // and keeps its main link.
    return isDeliverableLink(link) ? link : QString();
}

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

}  // namespace

UploadResult uploadWithUploader(HttpClient& http, const QString& uploaderPath, const QString& filePath,
                                const FormClock& clock)
{
    if (uploaderPath.isEmpty())
        return failure(
            QStringLiteral("The uploader chosen in the settings is not a file name in the uploaders folder."));
    // Read at upload time: the file may have been edited or removed since it was chosen.
    if (!QFileInfo(uploaderPath).isFile())
        return failure(QStringLiteral("The uploader file \"%1\" is missing.").arg(uploaderPath));
    const UploaderFile uploader = loadUploaderFile(uploaderPath);
    // Needed before any plan exists, for the two refusals below; once there is a plan, a second
    // masker that also knows it takes over.
    const Masker fileMasker(uploader);
    if (!uploader.usable())
        return failure(
            fileMasker.mask(QStringLiteral("The uploader \"%1\" cannot be used: %2")
                                .arg(uploader.displayName(), uploader.problems.join(QStringLiteral("; ")) + u'.')));
    const PlanResult planned = planRequest(uploader, filePath);
    if (!planned.plan)
        return failure(
            fileMasker.mask(QStringLiteral("The uploader \"%1\" cannot send this file: %2")
                                .arg(uploader.displayName(), planned.problems.join(QStringLiteral("; ")) + u'.')));
    const RequestPlan& plan = *planned.plan;
    const Masker masker(uploader, &plan);

    try {
        HttpRequest request;
        request.method = plan.method.toStdString();
        request.url = plan.url;
        for (const NamedValue& header : plan.headers)
            request.headers.emplace_back(utf8(header.name), utf8(header.value));
        // The request only points to the form or the file body, so both are declared outside the
        // switch and live until send() has returned. An unset clock means the current time.
        MultipartForm form(clock ? clock() : QDateTime::currentDateTime());
        std::unique_ptr<FileBody> file;
        switch (plan.body) {
            case BodyKind::MultipartFormData:
                for (const NamedValue& field : plan.fields) form.addTextField(field.name, field.value);
                form.addFilePart(plan.fileFieldName, plan.filePath, plan.fileContentType, plan.fileName);
                request.form = &form;
                // Taken from the form and not from the plan, because a multipart content type has
                // to name the boundary that the body really uses.
                request.contentType = form.contentType();
                break;
            case BodyKind::Binary:
                file = std::make_unique<FileBody>(plan.filePath);
                request.file = file.get();
                request.contentType = utf8(plan.contentType);
                break;
            default:  // FormURLEncoded; the plan refuses every other body
                request.bytes = plan.formBody.toStdString();
                request.contentType = utf8(plan.contentType);
                break;
        }
        const UploadLinks links = readUploadReply(uploader, http.send(request), plan.fileName, &plan);
        if (!links.ok()) return failure(links.error);
        return {links.url, QString(), openable(links.thumbnailUrl), openable(links.deletionUrl)};
    } catch (const UploadCancelled&) {
        // Caught ahead of the general handler so that a cancel leaves as an exception and is not
        // turned into an error message.
        throw;
    } catch (const std::exception& e) {
        return failure(masker.mask(QString::fromUtf8(e.what())));
    }
}
