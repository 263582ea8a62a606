/*
 * Uploads a picture to either of two hosts through one shared routine. Each public function
 * describes its host in a constant HostForm, and postAndExtract() builds the form, posts it and
 * cuts out the text between the two markers. The caller then turns that text into the final link.
 */
#include "upload/HostClients.h"

#include <utility>
#include <vector>

#include "upload/TextBetween.h"
#include "upload/UploadErrors.h"

namespace {

// All that differs between the hosts when posting and searching; how the found text becomes a link
// is left to each upload function.
struct HostForm {
    QString target;
    QString fileField;
    std::vector<std::pair<QString, QString>> textFields;
    QString startMarker;
    QString endMarker;
};

// The configured host as the base of its URLs: "https://host[:port]" and
// "http://host[:port]" as they are, a bare "host[:port]" as plain HTTP.
QString hostBase(const QString& host)
{
    return host.contains(QLatin1String("://")) ? host : QStringLiteral("http://") + host;
}

std::u16string_view view(const QString& text)
{
    // Points into the QString without copying, so the string must outlive the view.
    return {QStringView(text).utf16(), static_cast<std::size_t>(text.size())};
}

// Runs the one upload algorithm both hosts share; returns the text found
// between the markers, or nothing.
std::pair<std::optional<QString>, QString> postAndExtract(HttpClient& http, const QString& host,
                                                          const QString& filePath, const FormClock& clock,
                                                          const HostForm& hostForm)
{
    MultipartForm form(clock ? clock() : QDateTime::currentDateTime());
    try {
        // Inside the try, so that a file that cannot be added comes back as an error text, just
        // like a network failure.
        form.addFilePart(hostForm.fileField, filePath, QStringLiteral("image/jpeg"));
        for (const auto& [name, value] : hostForm.textFields) form.addTextField(name, value);
        const QString reply = http.postForm(hostBase(host) + hostForm.target, form);
        // The page is searched where it lies; only the link is copied out.
        const auto found = linkBetween(view(hostForm.startMarker), view(hostForm.endMarker), view(reply));
        // No link and no error text: the post went through, but the page held no match. A failure
        // also has no link but carries its message.
        if (!found) return {std::nullopt, {}};
        return {QString::fromStdU16String(*found), {}};
    } catch (const UploadCancelled&) {
        throw;
    } catch (const std::exception& e) {
        return {std::nullopt, QString::fromUtf8(e.what())};
    }
}

}  // namespace

UploadResult uploadToServer0(HttpClient& http, const QString& host, const QString& filePath, const FormClock& clock)
{
    static const HostForm server0{
        QStringLiteral("/."),
        QStringLiteral("obrazek"),
        {{QStringLiteral("autor"), QString()}, {QStringLiteral("opis"), QString()}},
        QStringLiteral("<p><a class=\"miejsce_na_link\" href=\"/images/free"),
        QStringLiteral("\">"),
    };
    const auto [found, error] = postAndExtract(http, host, filePath, clock, server0);
    if (!found) return {QString(), error};
    // The start marker already consumes "/images/free", so it is put back here: for
    // href="/images/free/a.jpg" the found text is "/a.jpg" and the link ends in
    // "/images/free/a.jpg".
    return {hostBase(host) + QStringLiteral("/images/free") + *found, QString()};
}

UploadResult uploadToServer1(HttpClient& http, const QString& host, const QString& filePath, const FormClock& clock)
{
    static const HostForm server1{
        QStringLiteral("/"),
        QStringLiteral("fileupload"),
        {{QStringLiteral("where"), QStringLiteral("iframe")},
         {QStringLiteral("type"), QStringLiteral("blank")},
         {QStringLiteral("aff"), QString()},
         {QStringLiteral("MAX_FILE_SIZE"), QStringLiteral("1548576")}},
        QStringLiteral("style=\"font-size: 15pt;\">Direct <a style='font-size: 15pt;' href='"),
        QStringLiteral("'>link</a>"),
    };
    const auto [found, error] = postAndExtract(http, host, filePath, clock, server1);
    // This start marker stops right after the opening quote of href, so the found text is the
    // whole address and needs no host in front.
    return {found.value_or(QString()), error};
}
