// The format-text parser of predicates.
//
// Grammar, loosest binding first:
//   predicate  := and ( (OR | "||") and )*
//   and        := not ( (AND | "&&") not )*
//   not        := (NOT | "!") not | "(" predicate ")" | TRUEPREDICATE | FALSEPREDICATE | comparison
//   comparison := [ANY | SOME] expression operator["[c]"] expression
//   expression := key path | SELF | %@ | %K | "text" | 'text' | number | NULL | NIL
//                 | TRUE | FALSE | YES | NO | "{" expression, ... "}" | CAST(value, "date")
// Keywords are case-insensitive; a key path component that collides with a
// keyword is written with a leading '#'. Values come only from literals or
// bound arguments; nothing from an argument is ever read as format text.
#include "platform/Predicate.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>
#include <QStringList>

#include <optional>

namespace vlm {

namespace {

// ValueArg stands for %@ and KeyArg for %K. "!=" arrives as an Operator, while a lone "!" is a
// NotOp. End closes a finished token list, so the parser can look at the next token without a
// bounds check.
enum class Tok {
    End, Identifier, String, Number, ValueArg, KeyArg,
    LParen, RParen, LBrace, RBrace, Comma, Dot, Operator, AndOp, OrOp, NotOp, Options
};

struct Token {
    // Kinds such as Comma or AndOp say everything by themselves and leave the text empty.
    Tok kind = Tok::End;
    QString text;   // identifier, string contents, operator text or option letters
    bool escaped = false;  // identifier written with '#'
    // Index into the format text where the token begins; it ends up in the error message.
    qsizetype position = 0;
};

// Digits are left out because they begin numbers. The dot is in neither set, so "a.b" becomes
// three tokens and the parser joins them again.
bool isIdentifierStart(QChar c) { return c.isLetter() || c == u'_' || c == u'@' || c == u'$'; }
bool isIdentifierPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'$'; }

// Turns the text into tokens; false with a message on a stray character or an
// unterminated string.
bool tokenize(const QString& s, QVector<Token>& out, QString& message, qsizetype& where) {
    // From here on, a pass of the loop either moves i forward and continues, or returns false with
    // message and where filled in.
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto push = [&](Tok kind, const QString& text, qsizetype pos) {
        out.push_back(Token{kind, text, false, pos});
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) { ++i; continue; }
        const qsizetype start = i;
        if (c == u'%') {
            // Only a marker is stored here. The parser fetches the argument itself later, so its
            // contents do not pass through this function.
            if (i + 1 < n && s[i + 1] == u'@') { push(Tok::ValueArg, {}, start); i += 2; continue; }
            if (i + 1 < n && s[i + 1] == u'K') { push(Tok::KeyArg, {}, start); i += 2; continue; }
            message = QStringLiteral("unsupported format specifier");
            where = start;
            return false;
        }
        if (c == u'"' || c == u'\'') {
            QString text;
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar d = s[i];
                // Only the quote that opened the string closes it, so "it's" needs no escape.
                if (d == c) { closed = true; ++i; break; }
                // A backslash that is the very last character is kept as plain text; the loop then
                // ends without a closing quote and the string is reported as unterminated.
                if (d == u'\\' && i + 1 < n) {
                    const QChar e = s[i + 1];
                    i += 2;
                    switch (e.unicode()) {
                    case 'n': text += u'\n'; break;
                    case 't': text += u'\t'; break;
                    case 'r': text += u'\r'; break;
                    case 'u': {
                        bool ok = false;
                        // i already stands behind the 'u', so the four hex digits are s[i] to s[i
                        // + 3]; with fewer characters left, ok stays false. One escape gives one
                        // UTF-16 unit, so a character outside the basic plane takes two escapes.
                        const uint code = i + 4 <= n ? s.mid(i, 4).toUInt(&ok, 16) : 0;
                        if (!ok) { message = QStringLiteral("bad \\u escape"); where = i; return false; }
                        text += QChar(char16_t(code));
                        i += 4;
                        break;
                    }
                    default: text += e; break;
                    }
                    continue;
                }
                text += d;
                ++i;
            }
            if (!closed) { message = QStringLiteral("unterminated string"); where = start; return false; }
            push(Tok::String, text, start);
            continue;
        }
        // This must come before the single '.' below: ".5" is a number, while a dot without a
        // digit after it is a Dot. Digits and dots are gathered without counting, so "1.2.3"
        // becomes one token that numberValue refuses.
        if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            while (i < n && (s[i].isDigit() || s[i] == u'.')) ++i;
            if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                // The exponent is tried with a second index and accepted only when a digit
                // follows. "1e5" is one number, but "1em" stays the number 1 followed by the
                // identifier "em".
                qsizetype j = i + 1;
                if (j < n && (s[j] == u'+' || s[j] == u'-')) ++j;
                if (j < n && s[j].isDigit()) {
                    i = j;
                    while (i < n && s[i].isDigit()) ++i;
                }
            }
            push(Tok::Number, s.mid(start, i - start), start);
            continue;
        }
        if (c == u'#' || isIdentifierStart(c)) {
            const bool escaped = c == u'#';
            if (escaped) ++i;
            const qsizetype idStart = i;
            while (i < n && isIdentifierPart(s[i])) ++i;
            if (i == idStart) { message = QStringLiteral("'#' must be followed by a name"); where = start; return false; }
            // Built directly rather than with push, which sets escaped to false. The text lacks
            // the '#', but the position points at it.
            out.push_back(Token{Tok::Identifier, s.mid(idStart, i - idStart), escaped, start});
            continue;
        }
        auto two = [&](const char* t) { return i + 1 < n && s[i] == QLatin1Char(t[0]) && s[i + 1] == QLatin1Char(t[1]); };
        // Pairs are tested before single characters, or "<=" would split into "<" and "==".
        if (two("==") || two("!=") || two("<=") || two(">=") || two("=<") || two("=>") || two("<>")) {
            QString op = s.mid(i, 2);
            // The alternative spellings are folded into one form here, so operatorFromWord has to
            // know just six symbols.
            if (op == u"=<") op = QStringLiteral("<=");
            else if (op == u"=>") op = QStringLiteral(">=");
            else if (op == u"<>") op = QStringLiteral("!=");
            push(Tok::Operator, op, start);
            i += 2;
            continue;
        }
        if (two("&&")) { push(Tok::AndOp, {}, start); i += 2; continue; }
        if (two("||")) { push(Tok::OrOp, {}, start); i += 2; continue; }
        switch (c.unicode()) {
        case '(': push(Tok::LParen, {}, start); ++i; continue;
        case ')': push(Tok::RParen, {}, start); ++i; continue;
        case '{': push(Tok::LBrace, {}, start); ++i; continue;
        case '}': push(Tok::RBrace, {}, start); ++i; continue;
        case ',': push(Tok::Comma, {}, start); ++i; continue;
        case '.': push(Tok::Dot, {}, start); ++i; continue;
        case '!': push(Tok::NotOp, {}, start); ++i; continue;
        // A single '=' means the same as "==".
        case '=': push(Tok::Operator, QStringLiteral("=="), start); ++i; continue;
        case '<': push(Tok::Operator, QStringLiteral("<"), start); ++i; continue;
        case '>': push(Tok::Operator, QStringLiteral(">"), start); ++i; continue;
        case '-':
            // A sign belongs to the number that follows it.
            if (i + 1 < n && (s[i + 1].isDigit() || s[i + 1] == u'.')) {
                ++i;
                // A sign inside the number is accepted only right after an 'e': "-1e-5" is one
                // token, while "-1-2" gives -1 and then -2. Misshapen text that gets through is
                // left for numberValue to refuse.
                while (i < n && (s[i].isDigit() || s[i] == u'.' || s[i] == u'e' || s[i] == u'E'
                                 || ((s[i] == u'+' || s[i] == u'-') && (s[i - 1] == u'e' || s[i - 1] == u'E'))))
                    ++i;
                push(Tok::Number, s.mid(start, i - start), start);
                continue;
            }
            // A '-' without a number after it goes to the error below, as the grammar has no
            // arithmetic.
            break;
        case '[': {
            const qsizetype close = s.indexOf(u']', i);
            if (close < 0) { message = QStringLiteral("unterminated option"); where = start; return false; }
            // The text between the brackets is passed on unchecked; parseComparison decides which
            // letters are allowed.
            push(Tok::Options, s.mid(i + 1, close - i - 1), start);
            i = close + 1;
            continue;
        }
        default: break;
        }
        message = QStringLiteral("unexpected character '%1'").arg(c);
        where = start;
        return false;
    }
    // The parser relies on this last token: peek and take stop at it, and an empty format still
    // yields a list of one. Its position is the text's length, so errors about a text that ends
    // too early point behind the last character.
    push(Tok::End, {}, n);
    return true;
}

// Thrown by Parser::fail and turned into an error by Predicate::parse; code is one of Predicate's
// error codes.
struct ParseFailure {
    QString message;
    qsizetype position;
    int code;
};

// An identifier written with '#' does not match, so "#and" is a key, and neither does a quoted
// "and", which is a String token.
bool keywordIs(const Token& t, const char* word) {
    return t.kind == Tok::Identifier && !t.escaped && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

std::optional<Predicate::Operator> operatorFromWord(const Token& t) {
    using Op = Predicate::Operator;
    if (t.kind == Tok::Operator) {
        static const QHash<QString, Op> symbols{
            {QStringLiteral("=="), Op::Equal}, {QStringLiteral("!="), Op::NotEqual},
            {QStringLiteral("<"), Op::LessThan}, {QStringLiteral("<="), Op::LessThanOrEqual},
            {QStringLiteral(">"), Op::GreaterThan}, {QStringLiteral(">="), Op::GreaterThanOrEqual}};
        // value() gives a default-constructed operator for an unknown key instead of nullopt. The
        // lookup relies on tokenize producing only these six texts, so a new symbol has to be
        // added in both places.
        return symbols.value(t.text);
    }
    if (t.kind != Tok::Identifier || t.escaped) return std::nullopt;
    static const QHash<QString, Op> words{
        {QStringLiteral("LIKE"), Op::Like}, {QStringLiteral("BEGINSWITH"), Op::BeginsWith},
        {QStringLiteral("ENDSWITH"), Op::EndsWith}, {QStringLiteral("CONTAINS"), Op::Contains},
        {QStringLiteral("IN"), Op::In}, {QStringLiteral("BETWEEN"), Op::Between}};
    // The table holds upper-case names, so the word is raised before the lookup; "beginswith" and
    // "BeginsWith" both match.
    const auto it = words.constFind(t.text.toUpper());
    if (it == words.constEnd()) return std::nullopt;
    return *it;
}

// Words that cannot start a key path unescaped.
bool isReservedWord(const QString& word) {
    // ALL, NONE and MATCHES are listed although the parser refuses them, so they cannot be taken
    // for keys by accident. The list matters just for the first component: after a dot any
    // identifier is accepted, as in "a.in".
    static const QSet<QString> reserved{
        QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("NOT"), QStringLiteral("IN"),
        QStringLiteral("LIKE"), QStringLiteral("BEGINSWITH"), QStringLiteral("ENDSWITH"),
        QStringLiteral("CONTAINS"), QStringLiteral("BETWEEN"), QStringLiteral("ANY"),
        QStringLiteral("SOME"), QStringLiteral("ALL"), QStringLiteral("NONE"),
        QStringLiteral("NULL"), QStringLiteral("NIL"), QStringLiteral("SELF"),
        QStringLiteral("TRUE"), QStringLiteral("FALSE"), QStringLiteral("YES"), QStringLiteral("NO"),
        QStringLiteral("TRUEPREDICATE"), QStringLiteral("FALSEPREDICATE"), QStringLiteral("MATCHES"),
        QStringLiteral("CAST")};
    return reserved.contains(word.toUpper());
}

// Recursive descent with one method for each binding strength: parseOr calls parseAnd, that calls
// parseNot, and that reaches parseComparison and its expressions. Failures leave by exception
// without restoring pos_ or depth_, so a Parser serves for one parse.
class Parser {
public:
    Parser(QVector<Token> tokens, const QVariantList& args) : tokens_(std::move(tokens)), args_(args) {}

    PredicatePtr parseAll() {
        PredicatePtr p = parseOr();
        // The grammar stops at the first token it cannot use: in "a == 1 b" the comparison is
        // complete and "b" is left over.
        if (peek().kind != Tok::End) fail(QStringLiteral("unexpected text after the predicate"));
        if (nextArg_ < args_.size()) fail(QStringLiteral("more arguments than %@ and %K"), Predicate::ArgumentError);
        return p;
    }

private:
    const Token& peek(int ahead = 0) const {
        // Clamped to the last token, so looking beyond the end gives End again.
        const qsizetype i = std::min<qsizetype>(pos_ + ahead, tokens_.size() - 1);
        return tokens_[i];
    }
    // The reference stays valid after the step because tokens_ is not changed after construction.
    // At End the position stays where it is.
    const Token& take() {
        const Token& t = peek();
        if (pos_ < tokens_.size() - 1) ++pos_;
        return t;
    }
    [[noreturn]] void fail(const QString& message, int code = Predicate::SyntaxError) const {
        // The position reported is that of the next unread token. Code that has already taken the
        // offending token therefore steps pos_ back before calling this.
        throw ParseFailure{message, peek().position, code};
    }
    void expect(Tok kind, const char* what) {
        if (peek().kind != kind) fail(QStringLiteral("expected %1").arg(QLatin1String(what)));
        take();
    }
    QVariant nextArgument() {
        if (nextArg_ >= args_.size()) fail(QStringLiteral("too few arguments"), Predicate::ArgumentError);
        // Arguments are handed out in the order their markers are read. The parser steps back only
        // when it is about to fail, so no argument is drawn twice.
        return args_[nextArg_++];
    }

    PredicatePtr parseOr() {
        // A chain such as "a == 1 OR b == 2 OR c == 3" is collected flat into one call with three
        // parts, and a single part is returned without a wrapper.
        QVector<PredicatePtr> parts{parseAnd()};
        while (peek().kind == Tok::OrOp || keywordIs(peek(), "OR")) {
            take();
            parts.push_back(parseAnd());
        }
        return parts.size() == 1 ? parts.front() : Predicate::orPredicate(std::move(parts));
    }
    PredicatePtr parseAnd() {
        // Since parseOr takes its parts from here, "a == 1 OR b == 2 AND c == 3" makes the AND the
        // second part of the OR.
        QVector<PredicatePtr> parts{parseNot()};
        while (peek().kind == Tok::AndOp || keywordIs(peek(), "AND")) {
            take();
            parts.push_back(parseNot());
        }
        return parts.size() == 1 ? parts.front() : Predicate::andPredicate(std::move(parts));
    }
    PredicatePtr parseNot() {
        // The counter is shared with parseExpression, so it measures the whole recursion: a plain
        // "a == 1" reaches 2, one level here and one for each expression in turn. It bounds the
        // stack used by deeply nested text.
        if (++depth_ > kMaxDepth) fail(QStringLiteral("predicate nested too deeply"));
        PredicatePtr result;
        if (peek().kind == Tok::NotOp || keywordIs(peek(), "NOT")) {
            take();
            if (peek().kind == Tok::LParen) {
                // "NOT (...)" counts as one level, as printed negations are
                // written so, and a printed text must read back.
                take();
                result = Predicate::notPredicate(parseOr());
                expect(Tok::RParen, "')'");
            } else {
                // Without a parenthesis NOT covers just the next operand: "NOT a == 1 AND b == 2"
                // negates the first comparison alone. Repeated negations add a level each.
                result = Predicate::notPredicate(parseNot());
            }
        } else if (peek().kind == Tok::LParen) {
            // A parenthesis here can only group a predicate, because parseOneExpression does not
            // accept one at the start of an expression.
            take();
            result = parseOr();
            expect(Tok::RParen, "')'");
        } else if (keywordIs(peek(), "TRUEPREDICATE")) {
            take();
            result = Predicate::truePredicate();
        } else if (keywordIs(peek(), "FALSEPREDICATE")) {
            take();
            result = Predicate::falsePredicate();
        } else {
            result = parseComparison();
        }
        --depth_;
        return result;
    }

    PredicatePtr parseComparison() {
        auto modifier = Predicate::Modifier::Direct;
        if (keywordIs(peek(), "ANY") || keywordIs(peek(), "SOME")) {
            take();
            modifier = Predicate::Modifier::Any;
        } else if (keywordIs(peek(), "ALL") || keywordIs(peek(), "NONE")) {
            fail(QStringLiteral("ALL and NONE are not supported"));
        }
        const PredicateExpression left = parseExpression();
        // The operator is looked at before it is taken, so that both errors below point at the
        // offending word. A bare key such as "active" is not a predicate and ends here.
        const std::optional<Predicate::Operator> op = operatorFromWord(peek());
        if (!op) {
            if (keywordIs(peek(), "MATCHES")) fail(QStringLiteral("MATCHES is not supported"));
            fail(QStringLiteral("expected a comparison operator"));
        }
        take();
        int options = Predicate::NoOptions;
        if (peek().kind == Tok::Options) {
            // Repeated letters are harmless and empty brackets leave the options unset.
            for (QChar letter : peek().text) {
                if (letter == u'c' || letter == u'C') options |= Predicate::CaseInsensitive;
                else fail(QStringLiteral("unsupported comparison option '%1'").arg(letter));
            }
            take();
        }
        const PredicateExpression right = parseExpression();
        // Only a constant can be checked now; the bounds behind a key path are not known until
        // evaluation. "{1, 5}" passes and "{1}" is refused, and a text is excluded by its type,
        // whatever it could convert to.
        if (*op == Predicate::Operator::Between && right.kind() == PredicateExpression::Kind::Constant) {
            const QVariant& bounds = right.constantValue();
            if (!bounds.canConvert<QVariantList>() || bounds.typeId() == QMetaType::QString
                || bounds.toList().size() != 2)
                fail(QStringLiteral("BETWEEN needs a list of two values"), Predicate::ArgumentError);
        }
        return Predicate::comparison(left, *op, right, modifier, options);
    }

    PredicateExpression parseExpression() {
        // Lists and CAST nest by recursion too, so they share the limit.
        if (++depth_ > kMaxDepth) fail(QStringLiteral("expression nested too deeply"));
        PredicateExpression expression = parseOneExpression();
        --depth_;
        return expression;
    }

    PredicateExpression parseOneExpression() {
        // A copy, because the token is consumed before it is examined.
        const Token t = peek();
        if (t.kind != Tok::End) take();
        switch (t.kind) {
        case Tok::ValueArg:
            // The argument becomes a constant as it is, so a text that looks like a key path or a
            // keyword remains a value.
            return PredicateExpression::constant(nextArgument());
        case Tok::KeyArg: {
            const QVariant arg = nextArgument();
            if (arg.typeId() != QMetaType::QString || arg.toString().isEmpty())
                fail(QStringLiteral("%K needs a key path string"), Predicate::ArgumentError);
            // The argument may itself contain dots, and more components may follow: "%K.name" with
            // "address" gives "address.name". Reserved words in it are not checked, as it cannot
            // be mistaken for syntax.
            return PredicateExpression::keyPath(continueKeyPath(arg.toString()));
        }
        case Tok::String:
            return PredicateExpression::constant(t.text);
        case Tok::Number:
            return PredicateExpression::constant(numberValue(t));
        case Tok::LBrace: {
            QVariantList items;
            if (peek().kind != Tok::RBrace) {
                for (;;) {
                    const PredicateExpression item = parseExpression();
                    // Literals, %@, nested lists and CAST all yield constants and may be items;
                    // key paths and SELF may not. "{}" is an empty list, but "{1,}" fails because
                    // an expression must follow the comma.
                    if (item.kind() != PredicateExpression::Kind::Constant)
                        fail(QStringLiteral("a list may hold only values"));
                    items.push_back(item.constantValue());
                    if (peek().kind != Tok::Comma) break;
                    take();
                }
            }
            expect(Tok::RBrace, "'}'");
            return PredicateExpression::constant(items);
        }
        case Tok::Identifier:
            break;
        default:
            // Steps back so the error points at the refused token. End was not taken, so there is
            // nothing to undo for it.
            if (t.kind != Tok::End) --pos_;
            fail(QStringLiteral("expected a key path or a value"));
        }
        // The '#' switches off all the special words, so "#null" is a key named "null". The value
        // words must be tested before isReservedWord, which contains them too and would refuse
        // them.
        if (!t.escaped) {
            if (keywordIs(t, "NULL") || keywordIs(t, "NIL")) return PredicateExpression::constant(QVariant());
            if (keywordIs(t, "TRUE") || keywordIs(t, "YES")) return PredicateExpression::constant(true);
            if (keywordIs(t, "FALSE") || keywordIs(t, "NO")) return PredicateExpression::constant(false);
            if (keywordIs(t, "CAST")) return parseCast();
            if (keywordIs(t, "SELF")) {
                if (peek().kind == Tok::Dot) {
                    take();
                    const Token& first = take();
                    if (first.kind != Tok::Identifier) fail(QStringLiteral("expected a key after 'SELF.'"));
                    // The prefix is dropped: "SELF.name" becomes the path "name". Since a key is
                    // certain after the dot, reserved words need no '#' here.
                    return PredicateExpression::keyPath(continueKeyPath(first.text));
                }
                return PredicateExpression::evaluatedObject();
            }
            if (isReservedWord(t.text)) {
                --pos_;
                fail(QStringLiteral("'%1' cannot start a key path").arg(t.text));
            }
        }
        return PredicateExpression::keyPath(continueKeyPath(t.text));
    }

    // Appends ".component" parts that follow a key path or a %K.
    QString continueKeyPath(QString path) {
        // Blanks around the dots vanish because the tokenizer skips them, and so does the '#' of a
        // component: "a . #in" gives "a.in".
        while (peek().kind == Tok::Dot) {
            take();
            const Token& part = take();
            if (part.kind == Tok::KeyArg) {
                const QVariant arg = nextArgument();
                if (arg.typeId() != QMetaType::QString || arg.toString().isEmpty())
                    fail(QStringLiteral("%K needs a key path string"), Predicate::ArgumentError);
                path += u'.' + arg.toString();
                continue;
            }
            if (part.kind != Tok::Identifier) {
                // Points the error at the wrong token rather than the one behind it; End was not
                // passed, so it needs no step back.
                if (part.kind != Tok::End) --pos_;
                fail(QStringLiteral("expected a key after '.'"));
            }
            path += u'.' + part.text;
        }
        return path;
    }

    QVariant numberValue(const Token& t) {
        const QString& text = t.text;
        bool ok = false;
        // Whole numbers stay 64-bit integers, which keeps digits a double would round. One that
        // does not fit, such as 9223372036854775808, falls through to double, and "1.0" is a
        // double from the start.
        if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'E')) {
            const qlonglong v = text.toLongLong(&ok);
            if (ok) return v;
        }
        const double d = text.toDouble(&ok);
        if (!ok) fail(QStringLiteral("bad number '%1'").arg(text));
        return d;
    }

    PredicateExpression parseCast() {
        // The word CAST has already been taken by parseOneExpression.
        expect(Tok::LParen, "'(' after CAST");
        const PredicateExpression value = parseExpression();
        expect(Tok::Comma, "','");
        const Token type = take();
        if (type.kind != Tok::String || type.text.compare(QLatin1String("date"), Qt::CaseInsensitive) != 0)
            fail(QStringLiteral("CAST supports only \"date\""));
        expect(Tok::RParen, "')'");
        // Checked after the closing parenthesis, since the value is needed now: a key path has
        // none until evaluation.
        if (value.kind() != PredicateExpression::Kind::Constant) fail(QStringLiteral("CAST needs a value"));
        const QVariant& v = value.constantValue();
        QDateTime date;
        if (v.typeId() == QMetaType::QString) {
            date = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        } else if (v.typeId() == QMetaType::QDateTime) {
            date = v.toDateTime();
        } else {
            bool ok = false;
            const double seconds = v.toDouble(&ok);
            // A number counts seconds from the start of 1970 in UTC, and fractions are kept to the
            // millisecond: 1.5 becomes 1500 ms.
            if (ok) date = QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0), QTimeZone::utc());
        }
        // A default QDateTime is invalid, so this catches both a text that is not an ISO date and
        // a value that could not be read as a number, such as NULL.
        if (!date.isValid()) fail(QStringLiteral("CAST needs a date text or a number of seconds"));
        return PredicateExpression::constant(date);
    }

    static constexpr int kMaxDepth = 200;
    QVector<Token> tokens_;
    // Held by reference, so the list must outlive the parser.
    const QVariantList& args_;
    // Stays between 0 and the index of the End token.
    qsizetype pos_ = 0;
    qsizetype nextArg_ = 0;
    int depth_ = 0;
};

}  // namespace

// Gives code outside the unnamed namespace the same word list the parser uses, so there is just
// one to maintain.
bool predicateKeyIsReserved(const QString& word) { return isReservedWord(word); }

// Works in two steps, tokenizing the whole text and then parsing the tokens. Either can fail, and
// both report the same way: a null pointer is returned and the message names the position.
PredicatePtr Predicate::parse(const QString& format, const QVariantList& args, Error* error) {
    QVector<Token> tokens;
    QString message;
    qsizetype where = 0;
    // Reads message and where by reference, so both must be set before it is called.
    auto report = [&](int code) {
        setError(error, errorDomain(), code,
                 QStringLiteral("Unable to parse the predicate format \"%1\" at %2: %3")
                     .arg(format).arg(where).arg(message));
        return PredicatePtr();
    };
    if (!tokenize(format, tokens, message, where)) return report(SyntaxError);
    // ParseFailure does not leave this function; exceptions of other types pass through.
    try {
        Parser parser(std::move(tokens), args);
        return parser.parseAll();
    } catch (const ParseFailure& failure) {
        message = failure.message;
        where = failure.position;
        return report(failure.code);
    }
}

}  // namespace vlm
