/*
 * Turns a template text into a list of pieces: one with an empty function is literal text, and one
 * with a function name is a call with its arguments. parseTemplate picks the parser: NewerParser
 * descends into arguments, so calls can nest, while parseOlder makes one pass and hands what lies
 * between two '$' to olderCall, whose arguments are plain text. Both use the same name sets to
 * tell a call from text. The functions at the end answer questions about names or parsed pieces.
 */
#include "upload/custom/TemplateSyntax.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Names in these sets must be lower case, since both parsers lower a name before looking it up.
const QSet<QString> kInteractive{QStringLiteral("input"), QStringLiteral("prompt"), QStringLiteral("select")};
const QSet<QString> kReply{QStringLiteral("response"), QStringLiteral("responseurl"), QStringLiteral("header"),
                           QStringLiteral("json"),     QStringLiteral("xml"),         QStringLiteral("regex")};
const QSet<QString> kOther{QStringLiteral("filename"), QStringLiteral("random"), QStringLiteral("base64")};

bool isEscapable(QChar c)
{
    return c == u'{' || c == u'}' || c == u'|' || c == u'$' || c == u'\\';
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Joins neighbouring text into one piece and adds nothing for empty text, so an empty argument is
// an empty list rather than a piece without text.
void appendText(TemplatePieces& pieces, const QString& text)
{
    if (text.isEmpty()) return;
    if (!pieces.empty() && pieces.back().function.isEmpty())
        pieces.back().text += text;
    else
        pieces.push_back({text, {}, {}, false});
}

// The newer spelling: a recursive descent over the text.
class NewerParser {
public:
    explicit NewerParser(const QString& text) : text_(text) {}

    ParsedTemplate parse()
    {
        ParsedTemplate out;
        out.pieces = sequence(false);
        out.problems = problems_;
        return out;
    }

private:
    // Up to the end, or inside arguments up to an unescaped '|' or '}'. A
    // '}' that closes a literal '{' (a quantifier such as "{1,3}") is text.
    TemplatePieces sequence(bool inArgs)
    {
        TemplatePieces pieces;
        int literalBraces = 0;
        while (at_ < text_.size()) {
            const QChar c = text_[at_];
            if (c == u'\\' && at_ + 1 < text_.size() && isEscapable(text_[at_ + 1])) {
                appendText(pieces, text_.mid(at_ + 1, 1));
                at_ += 2;
                continue;
            }
            // In the arguments "a{1,3}|1}" the '{' starts no call and raises literalBraces to 1,
            // the first '}' brings it back to 0 as text, and the '|' then ends the argument. at_
            // stays on the '|' or '}' so that call() can tell which one it was.
            if (inArgs && ((c == u'|' && literalBraces == 0) || (c == u'}' && literalBraces-- == 0))) return pieces;
            if (c == u'{' && call(pieces)) continue;
            if (c == u'{') ++literalBraces;
            appendText(pieces, QString(c));
            ++at_;
        }
        return pieces;
    }

    // A call at at_ when its name is known; false leaves the '{' as text.
    bool call(TemplatePieces& pieces)
    {
        qsizetype end = at_ + 1;
        while (end < text_.size() && isNameChar(text_[end])) ++end;
        if (end == at_ + 1 || (end < text_.size() && text_[end] != u':' && text_[end] != u'}')) return false;
        const QString name = text_.mid(at_ + 1, end - at_ - 1).toLower();
        if (!isTemplateFunction(name)) {
            // A quantifier such as "{3}" or a plain word in braces stays text without a problem; a
            // name that starts with a letter and has a ':' reads as a mistyped call.
            if (end < text_.size() && text_[end] == u':' && name[0].isLetter())
                problems_ << QStringLiteral("unknown template call {%1:...}").arg(name);
            return false;
        }
        if (end >= text_.size()) {
            problems_ << QStringLiteral("template call {%1 is not closed by }").arg(name);
            return false;
        }
        TemplatePiece piece{{}, name, {}, false};
        at_ = end;
        if (text_[at_] == u':') {
            // Runs at least once, so "{json:}" gets one empty argument while "{filename}" gets
            // none.
            do {
                ++at_;  // past ':' or '|'
                piece.args.push_back(sequence(true));
            } while (at_ < text_.size() && text_[at_] == u'|');
        }
        if (at_ >= text_.size())
            problems_ << QStringLiteral("template call {%1 is not closed by }").arg(name);
        else
            ++at_;  // past '}'
        pieces.push_back(std::move(piece));
        return true;
    }

    const QString& text_;
    qsizetype at_ = 0;
    QStringList problems_;
};

QString unescaped(const QString& raw)
{
    QString out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == u'\\' && i + 1 < raw.size() && isEscapable(raw[i + 1])) ++i;
        out += raw[i];
    }
    return out;
}

TemplatePieces textArg(const QString& raw)
{
    TemplatePieces arg;
    appendText(arg, unescaped(raw));
    return arg;
}

// Splits raw older-syntax arguments at unescaped separators.
std::vector<TemplatePieces> splitArgs(const QString& raw, const QString& separators)
{
    // The loop goes one step past the last character to store the final argument, so an empty raw
    // gives one empty argument. Slices are unescaped after the split, which keeps "a\|b" together
    // as "a|b". raw must not end in an unpaired backslash, or that last step is jumped over;
    // parseOlder takes a backslash and its next character together, which ensures this.
    std::vector<TemplatePieces> args;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= raw.size(); ++i) {
        if (i < raw.size() && raw[i] == u'\\') {
            ++i;
        } else if (i == raw.size() || separators.contains(raw[i])) {
            args.push_back(textArg(raw.mid(start, i - start)));
            start = i + 1;
        }
    }
    return args;
}

// The older spelling: "$...$" with a known name, else a literal '$'.
std::optional<TemplatePiece> olderCall(const QString& raw)
{
    static const QRegularExpression indexForm(QStringLiteral("^(\\d+)(?:[,|](\\w+))?$"));
    if (const auto m = indexForm.match(raw); m.hasMatch())
        return TemplatePiece{{}, QStringLiteral("regex"), splitArgs(raw, QStringLiteral(",|")), true};
    const qsizetype colon = raw.indexOf(u':');
    const QString name = (colon < 0 ? raw : raw.left(colon)).toLower();
    if (!isTemplateFunction(name)) return std::nullopt;
    TemplatePiece piece{{}, name, {}, false};
    if (colon < 0) return piece;
    const QString rest = raw.mid(colon + 1);
    // Here regex takes an entry number, not a pattern: "regex:2,id" gives the arguments "2" and
    // "id", while "regex:a+" stays text.
    if (name == u"regex") {
        if (!indexForm.match(rest).hasMatch()) return std::nullopt;
        piece.args = splitArgs(rest, QStringLiteral(",|"));
        piece.regexListIndex = true;
    } else {
        piece.args = splitArgs(rest, QStringLiteral("|"));
    }
    return piece;
}

ParsedTemplate parseOlder(const QString& text)
{
    ParsedTemplate out;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size() && isEscapable(text[i + 1])) {
            appendText(out.pieces, text.mid(i + 1, 1));
            i += 2;
            continue;
        }
        if (c == u'$') {
            // A backslash hides the next character, so "\$" does not close the call. The step of 2
            // can carry end past the size, which then counts as unclosed.
            qsizetype end = i + 1;
            while (end < text.size() && text[end] != u'$') end += text[end] == u'\\' ? 2 : 1;
            if (end < text.size()) {
                if (auto piece = olderCall(text.mid(i + 1, end - i - 1))) {
                    out.pieces.push_back(std::move(*piece));
                    i = end + 1;
                    continue;
                }
            }
        }
        // After a failed attempt just the '$' becomes text, so the '$' that ended it can open the
        // next one: in "$5 $filename$" the text is "$5 " and the call is still found.
        appendText(out.pieces, QString(c));
        ++i;
    }
    return out;
}

// The top level is enough, because nested pieces sit in the arguments of a piece that is itself a
// call.
bool anyCall(const TemplatePieces& pieces)
{
    return std::any_of(pieces.begin(), pieces.end(), [](const TemplatePiece& p) { return !p.function.isEmpty(); });
}

}  // namespace

ParsedTemplate parseTemplate(const QString& text, TemplateSyntax syntax)
{
    return syntax == TemplateSyntax::Newer ? NewerParser(text).parse() : parseOlder(text);
}

bool isTemplateFunction(const QString& lowerName)
{
    return kInteractive.contains(lowerName) || kReply.contains(lowerName) || kOther.contains(lowerName);
}

bool isInteractiveFunction(const QString& lowerName)
{
    return kInteractive.contains(lowerName);
}

bool isReplyFunction(const QString& lowerName)
{
    return kReply.contains(lowerName);
}

bool hasTemplateCall(const QString& text, TemplateSyntax syntax)
{
    return anyCall(parseTemplate(text, syntax).pieces);
}

// An empty list gives an empty text, not nullopt.
std::optional<QString> literalText(const TemplatePieces& pieces)
{
    if (anyCall(pieces)) return std::nullopt;
    QString out;
    for (const auto& p : pieces) out += p.text;
    return out;
}
