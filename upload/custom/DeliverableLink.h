#pragma once
// What may be handed to the user as a link: the clipboard, the link window
// and standard output take it as is, so whatever a host's reply or an
// uploader's template produced must be an absolute http:// or https:// URL
// with a host and without white space or control characters. Anything else
// (a page cut short, an error text, a javascript: or file: address) is no
// link, and the upload fails with kNoLinkMessage. The built-in hosts and
// the custom uploaders share the rule.

#include <QString>

inline const QString kNoLinkMessage = QStringLiteral("The host's reply holds no link.");

bool isDeliverableLink(const QString& text);
