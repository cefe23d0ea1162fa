// The grammar, from loosest to tightest binding (docs/units.md):
//
//   expression := product { ('*' | '.' | '·' | '/') product }   left to right
//   product    := power { power }                               juxtaposition, with or without
//                                                               a space, binds tighter
//   power      := primary [ ('^' | '**') exponent | superscripts | digits right after a name ]
//   primary    := NAME | NUMBER | '(' expression ')' | 'sqrt' '(' expression ')' | '√' primary
//   exponent   := [sign] ( INTEGER | DECIMAL | '(' [sign] INTEGER [ '/' INTEGER ] ')' )
#include "Expression.h"

#include <cstdint>
#include <stdexcept>

#include "QVESimUnitsCatalog.h"
#include "ShownText.h"

namespace qvesimunits::detail {

namespace {

// Exponents beyond this are no unit anyone means, and would only make huge exact values.
constexpr long kMaxExponentPart = 1000;

// Spaces leave no token, so juxtaposition shows up as two operands in a row. End closes the list
// and stops the parser's look-ahead.
enum class TokenKind { Name, Number, Times, Divide, Power, Open, Close, Exponent, Root, End };

// Operators leave text empty, so Describe goes back to the source through position to quote them.
struct Token {
    TokenKind kind;
    std::string text;      // a name or a number as written
    mpq_class exponent;    // for Exponent: superscripts, or digits right after a name
    std::size_t position;  // byte offset, for messages
};

// The code point at the start of `text` and its length in bytes; a byte that begins no UTF-8
// sequence reads as itself with length 1.
std::uint32_t CodePoint(std::string_view text, std::size_t& length) {
    // The switch reads as many bytes as length says without checking the size, so text must not be
    // empty. For example "√" is E2 88 9A: 0x02 << 12, 0x08 << 6 and 0x1A join to 0x221A. Callers
    // step forward by length, which is at least 1, so a scan keeps moving.
    length = Utf8SequenceLength(text);
    const auto b = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i]));
    };
    switch (length) {
        case 2:
            return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
        case 3:
            return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
        case 4:
            return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
        default:
            length = 1;
            return b(0);
    }
}

// Besides blank and tab, these are the no-break, thin and narrow no-break spaces of typeset text.
// A line break is not among them and ends as an unexpected character.
bool IsSpace(std::uint32_t c) {
    return c == ' ' || c == '\t' || c == 0xA0 || c == 0x2009 || c == 0x202F;
}
// The middle dot, dot operator and multiplication sign join "*" here. The ASCII "." is left out
// because it may also begin a decimal, so Tokenise decides it from context.
bool IsProductSign(std::uint32_t c) { return c == '*' || c == 0xB7 || c == 0x22C5 || c == 0xD7; }
constexpr std::uint32_t kSquareRoot = 0x221A;  // √

// The value of a superscript digit or sign: 0-9, 10 for minus, 11 for plus; -1 for others.
int Superscript(std::uint32_t c) {
    // Superscript one, two and three sit in Latin-1, apart from the block at 0x2070 that holds the
    // others, hence their own cases. The range 0x2074 to 0x2079 maps by subtraction, 0x2075 giving
    // 5.
    switch (c) {
        case 0x2070:
            return 0;
        case 0xB9:
            return 1;
        case 0xB2:
            return 2;
        case 0xB3:
            return 3;
        case 0x207B:
            return 10;
        case 0x207A:
            return 11;
        default:
            return c >= 0x2074 && c <= 0x2079 ? static_cast<int>(c - 0x2070) : -1;
    }
}

// Leaving out digits is what ends the name in "in3" before its power. Beyond ASCII the test works
// by exclusion, so "µ" and "Ω" count as letters, and a new operator sign must be excluded here too
// or names will swallow it.
bool IsNameCharacter(std::uint32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '%';
    return !IsSpace(c) && !IsProductSign(c) && c != kSquareRoot && Superscript(c) < 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Parser {
  public:
    // The whole text is cut into tokens first, so a character that fits no token throws before any
    // name is looked up. The text and the resolver are not copied and must outlive the parser.
    Parser(std::string_view text, const Resolver& resolve, std::vector<std::string>* names)
        : m_text(text), m_resolve(resolve), m_names(names) {
        Tokenise();
    }

    UnitValue Parse() {
        // Even empty or blank text yields the End token, so front() is valid.
        if (m_tokens.front().kind == TokenKind::End) Fail("it is empty");
        const bool lone = m_tokens.size() >= 2 && LoneName();
        UnitValue value = Expression();
        // Expression stops at the first token it cannot use, so a leftover such as the ")" in "m)"
        // is caught here.
        if (Peek().kind != TokenKind::End) Fail("unexpected " + Describe(Peek()));
        // Combine and RaiseTo leave role and offset as the left operand had them, so "degC/m"
        // arrives with the shift of degC still set. Clearing both turns it into a difference.
        if (!lone) {
            value.role = TemperatureRole::None;
            value.offset = 0;
        }
        return value;
    }

  private:
    [[noreturn]] void Fail(const std::string& why) const {
        throw UnitError("cannot read the unit " + Shown(m_text) + ": " + why);
    }

    std::string Describe(const Token& t) const {
        if (t.kind == TokenKind::End) return "the end";
        std::size_t length = 1;
        CodePoint(m_text.substr(t.position), length);
        // A name or number is quoted whole; anything else shows the one source character at its
        // position, so "**" appears as "*".
        const std::string_view text = t.kind == TokenKind::Name || t.kind == TokenKind::Number
                                          ? std::string_view(t.text)
                                          : m_text.substr(t.position, length);
        return Shown(text) + " at character " + std::to_string(t.position + 1);
    }

    // True where an exponent begins: right after '^' or '**', or after its opening parenthesis.
    bool AtExponent() const {
        // The three cases are the signs in "^-1", in "^(-1/2)" and in the denominator of
        // "^(1/-2)". Only tokens already pushed are examined, so this must be asked before the
        // sign's own token is added.
        const std::size_t n = m_tokens.size();
        return (n >= 1 && m_tokens[n - 1].kind == TokenKind::Power) ||
               (n >= 2 && m_tokens[n - 1].kind == TokenKind::Open &&
                m_tokens[n - 2].kind == TokenKind::Power) ||
               (n >= 3 && m_tokens[n - 1].kind == TokenKind::Divide &&
                m_tokens[n - 2].kind == TokenKind::Number &&
                m_tokens[n - 3].kind == TokenKind::Open);
    }

    // Each turn handles the character at i and moves i past what it used. The order of the
    // branches matters: signs, digits and dots are judged by the tokens before them ahead of the
    // plain operators.
    void Tokenise() {
        std::size_t i = 0;
        while (i < m_text.size()) {
            std::size_t length = 1;
            const std::uint32_t c = CodePoint(m_text.substr(i), length);
            const std::size_t start = i;
            // A dot after an operand is a product, elsewhere it can begin a decimal: "N.5" is N
            // times 5, while "2*.5" is 2 times 0.5.
            const bool afterOperand =
                !m_tokens.empty() && (m_tokens.back().kind == TokenKind::Name ||
                                      m_tokens.back().kind == TokenKind::Number ||
                                      m_tokens.back().kind == TokenKind::Close ||
                                      m_tokens.back().kind == TokenKind::Exponent);
            if (IsSpace(c)) {
                i += length;
            } else if ((m_text[i] == '-' || m_text[i] == '+') && AtExponent()) {
                // The sign of an exponent, "^-1" or "^(-1/2)": the only place a sign may stand.
                std::size_t j = i + 1;
                // The number must touch its sign: "^-.5" is accepted, "^- 1" is not.
                if (j >= m_text.size() || !(IsDigit(m_text[j]) || m_text[j] == '.'))
                    Fail("a number must follow the sign at character " + std::to_string(i + 1));
                while (j < m_text.size() && (IsDigit(m_text[j]) || m_text[j] == '.')) ++j;
                Push(TokenKind::Number, std::string(m_text.substr(start, j - start)), start);
                i = j;
            } else if (IsDigit(m_text[i]) || (m_text[i] == '.' && !afterOperand &&
                                              i + 1 < m_text.size() && IsDigit(m_text[i + 1]))) {
                // Start plus byte size is the end of the name, so "m2" is the square of m, while
                // "m 2" is m times 2.
                const bool rightAfterName =
                    !m_tokens.empty() && m_tokens.back().kind == TokenKind::Name &&
                    m_tokens.back().position + m_tokens.back().text.size() == i;
                if (rightAfterName && IsDigit(m_text[i])) {
                    // "m2", "in3": digits right after a name are its power.
                    while (i < m_text.size() && IsDigit(m_text[i])) ++i;
                    // Base 10 is stated because GMP would otherwise take a leading zero for octal:
                    // "m010" is the tenth power, not the eighth. Only digits were collected, so
                    // the dot in "m2.s" is left to become a product.
                    mpq_class power(std::string(m_text.substr(start, i - start)), 10);
                    Push(TokenKind::Exponent, "", start).exponent = power;
                    continue;
                }
                while (i < m_text.size() && (IsDigit(m_text[i]) || m_text[i] == '.')) ++i;
                // An "e" joins the number only when digits follow, perhaps after a sign. "1e3" is
                // one token, but "3eV" is 3 followed by the name eV, since i moves only once a
                // digit has been seen at j.
                if (i < m_text.size() && (m_text[i] == 'e' || m_text[i] == 'E')) {
                    std::size_t j = i + 1;
                    if (j < m_text.size() && (m_text[j] == '+' || m_text[j] == '-')) ++j;
                    if (j < m_text.size() && IsDigit(m_text[j])) {
                        i = j;
                        while (i < m_text.size() && IsDigit(m_text[i])) ++i;
                    }
                }
                Push(TokenKind::Number, std::string(m_text.substr(start, i - start)), start);
            } else if (IsProductSign(c) &&
                       !(c == '*' && i + 1 < m_text.size() && m_text[i + 1] == '*')) {
                Push(TokenKind::Times, "", start);
                i += length;
            } else if (c == '.') {
                Push(TokenKind::Times, "", start);
                ++i;
            } else if (c == '/') {
                Push(TokenKind::Divide, "", start);
                ++i;
            } else if (c == '^' || c == '*') {
                Push(TokenKind::Power, "", start);
                // A star that gets this far is the first of two, because a single one was taken as
                // a product above, so both are skipped.
                i += c == '*' ? 2 : 1;
            } else if (c == '(') {
                Push(TokenKind::Open, "", start);
                ++i;
            } else if (c == ')') {
                Push(TokenKind::Close, "", start);
                ++i;
            } else if (c == kSquareRoot) {
                Push(TokenKind::Root, "", start);
                i += length;
            } else if (Superscript(c) >= 0) {
                std::string digits;
                bool negative = false, any = false;
                // A sign counts only in first place: "⁻²" gives -2, but in "²⁻¹" the loop stops at
                // the minus and a second Exponent token follows, which Power rejects.
                while (i < m_text.size()) {
                    const int s = Superscript(CodePoint(m_text.substr(i), length));
                    if (s < 0 || ((s == 10 || s == 11) && (any || !digits.empty()))) break;
                    if (s == 10) negative = true;
                    if (s < 10) digits += static_cast<char>('0' + s);
                    any = true;
                    i += length;
                }
                if (digits.empty())
                    Fail("a superscript sign without digits at character " +
                         std::to_string(start + 1));
                mpq_class power(digits, 10);
                if (negative) power = -power;
                Push(TokenKind::Exponent, "", start).exponent = power;
            } else if (IsNameCharacter(c)) {
                // The first character has passed this same test, so the name holds at least one
                // character.
                while (i < m_text.size()) {
                    const std::uint32_t d = CodePoint(m_text.substr(i), length);
                    if (!IsNameCharacter(d)) break;
                    i += length;
                }
                Push(TokenKind::Name, std::string(m_text.substr(start, i - start)), start);
            } else {
                Fail("unexpected " + Shown(m_text.substr(start, length)) + " at character " +
                     std::to_string(start + 1));
            }
        }
        Push(TokenKind::End, "", m_text.size());
    }

    // The reference returned lasts only until the next push, which may move the tokens. Callers
    // use it at once to replace the exponent, 0 by default.
    Token& Push(TokenKind kind, std::string text, std::size_t position) {
        m_tokens.push_back({kind, std::move(text), 0, position});
        return m_tokens.back();
    }

    // Neither method checks the range; the parsing methods stop or fail on End, which keeps m_next
    // inside the list. References to tokens stay valid while parsing because nothing is pushed
    // after the constructor.
    const Token& Peek() const { return m_tokens[m_next]; }
    const Token& Take() { return m_tokens[m_next++]; }

    // True when the whole expression is one name, perhaps in parentheses: a lone unit, whose
    // temperature role and offset hold.
    bool LoneName() const {
        // There must be as many closing parentheses as opening ones, then End. In "((degC))" open
        // is 2, the name is at index 2, the closers at 3 and 4, and End at 5. Both scans halt at
        // End at the latest.
        std::size_t open = 0;
        while (m_tokens[open].kind == TokenKind::Open) ++open;
        if (m_tokens[open].kind != TokenKind::Name || m_tokens[open].text == "sqrt") return false;
        std::size_t i = open + 1;
        for (std::size_t k = 0; k < open; ++k, ++i) {
            if (m_tokens[i].kind != TokenKind::Close) return false;
        }
        return m_tokens[i].kind == TokenKind::End;
    }

    // Exponent is absent, so a superscript with no operand before it is refused rather than
    // multiplied.
    static bool StartsOperand(TokenKind kind) {
        return kind == TokenKind::Name || kind == TokenKind::Number || kind == TokenKind::Open ||
               kind == TokenKind::Root;
    }

    // Each operand is a whole Product and is applied to the running value at once: "12/2*3" goes
    // 12, 6, 18.
    UnitValue Expression() {
        UnitValue value = Product();
        for (;;) {
            const TokenKind kind = Peek().kind;
            if (kind != TokenKind::Times && kind != TokenKind::Divide) return value;
            const Token& sign = Take();
            if (!StartsOperand(Peek().kind))
                Fail("a unit or a number must follow " + Describe(sign));
            Combine(value, Product(), kind == TokenKind::Divide);
        }
    }

    // Neighbours are multiplied before Expression applies its sign, so "12/2 3" divides 12 by 6
    // and gives 2.
    UnitValue Product() {
        UnitValue value = Power();
        while (StartsOperand(Peek().kind)) Combine(value, Power(), false);
        return value;
    }

    // Sizes multiply or divide while dimensions, being exponents, add or subtract.
    static void Combine(UnitValue& value, const UnitValue& other, bool divide) {
        if (divide) {
            value.size /= other.size;
            value.dimension -= other.dimension;
        } else {
            value.size *= other.size;
            value.dimension += other.dimension;
        }
    }

    UnitValue Power() {
        UnitValue value = Primary();
        if (Peek().kind == TokenKind::Exponent) {
            RaiseTo(value, Take().exponent);
        } else if (Peek().kind == TokenKind::Power) {
            Take();
            RaiseTo(value, ExponentValue());
        }
        // "m^2^3" could mean the sixth or the eighth power, so neither is chosen. "(m^2)^3" passes
        // because Primary finishes the inner power first.
        if (Peek().kind == TokenKind::Power || Peek().kind == TokenKind::Exponent)
            Fail("a power of a power needs parentheses, at character " +
                 std::to_string(Peek().position + 1));
        return value;
    }

    void RaiseTo(UnitValue& value, const mpq_class& exponent) {
        // Numerator and denominator are limited separately: 1000 and 1/1000 pass, but 1001/1000 is
        // refused although it is close to 1.
        if (abs(exponent.get_num()) > kMaxExponentPart || exponent.get_den() > kMaxExponentPart)
            Fail("the exponent " + exponent.get_str() + " is too large");
        // Only an overflow is reworded as a UnitError that quotes the unit; other exceptions pass
        // through.
        try {
            value.size = value.size.Power(exponent);
        } catch (const std::overflow_error&) {
            Fail("the power " + exponent.get_str() + " makes a value too large to hold exactly");
        }
        value.dimension *= exponent;
    }

    // An exponent after '^' or '**': 2, -1, 0.5, (1/2), (-3/2).
    mpq_class ExponentValue() {
        // Without parentheses a single number is taken, so "9^1/2" is 9 divided by 2, or 4.5,
        // while "9^(1/2)" is 3.
        bool parenthesised = false;
        if (Peek().kind == TokenKind::Open) {
            Take();
            parenthesised = true;
        }
        const mpq_class value = SignedNumber();
        mpq_class result = value;
        if (parenthesised) {
            if (Peek().kind == TokenKind::Divide) {
                Take();
                const mpq_class denominator = SignedNumber();
                // GMP does not report a zero divisor as a C++ exception, so it must be caught
                // before the division.
                if (denominator == 0) Fail("an exponent divides by zero");
                result = value / denominator;
            }
            if (Peek().kind != TokenKind::Close)
                Fail("expected \")\" in the exponent, found " + Describe(Peek()));
            Take();
        }
        return result;
    }

    // A number, perhaps signed, as an exponent.
    mpq_class SignedNumber() {
        const Token& t = Peek();
        if (t.kind != TokenKind::Number)
            Fail("expected a number as the exponent, found " + Describe(t));
        Take();
        return Decimal(t);
    }

    mpq_class Decimal(const Token& t) const {
        std::string_view digits = t.text;
        const bool negative = !digits.empty() && digits[0] == '-';
        // ParseDecimal receives the digits without their sign, which is applied to the result
        // below.
        if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
        mpq_class value;
        if (!ParseDecimal(std::string(digits), value)) Fail(Shown(t.text) + " is not a number");
        // Negating in gmpxx yields an expression object; the cast makes it an mpq_class like the
        // other arm.
        return negative ? mpq_class(-value) : value;
    }

    UnitValue Primary() {
        const Token& t = Take();
        switch (t.kind) {
            case TokenKind::Number: {
                const mpq_class number = Decimal(t);
                // Refusing zero here keeps a written number from becoming a zero divisor in
                // Combine.
                if (number == 0) Fail("a unit cannot be zero");
                UnitValue value{Magnitude(number), {}, 0, TemperatureRole::None};
                return value;
            }
            case TokenKind::Name: {
                // Only a following "(" makes this the root function; otherwise the word is looked
                // up like any other name. The nested call reads the parenthesised part as one
                // operand.
                if (t.text == "sqrt" && Peek().kind == TokenKind::Open) {
                    UnitValue value = Primary();
                    RaiseTo(value, mpq_class(1, 2));
                    return value;
                }
                // Pi is settled before the lookup, so it is not added to names and the resolver is
                // not asked for it.
                if (t.text == "pi" || t.text == "\xCF\x80") {
                    return UnitValue{Magnitude::Pi(), {}, 0, TemperatureRole::None};
                }
                // Repeated names are added each time, so "m*m" lists m twice.
                if (m_names != nullptr) m_names->push_back(t.text);
                return m_resolve(t.text);
            }
            case TokenKind::Root: {
                if (!StartsOperand(Peek().kind))
                    Fail("a unit or a number must follow \"√\" at character " +
                         std::to_string(t.position + 1));
                // The root covers one primary only: "√4 9" is 2 times 9, or 18, while "√(4 9)" is
                // 6.
                UnitValue value = Primary();
                RaiseTo(value, mpq_class(1, 2));
                return value;
            }
            case TokenKind::Open: {
                if (!StartsOperand(Peek().kind))
                    Fail("a unit or a number must follow \"(\" at character " +
                         std::to_string(t.position + 1));
                // Parsing restarts at the loosest level and the result counts as one operand, so
                // "W/(m*K)" divides by both m and K.
                UnitValue value = Expression();
                if (Peek().kind != TokenKind::Close)
                    Fail(Peek().kind == TokenKind::End
                             ? "a \")\" is missing at its end"
                             : "expected \")\", found " + Describe(Peek()));
                Take();
                return value;
            }
            default:
                // Text that begins with an operator, such as "*m", ends here.
                Fail("expected a unit or a number, found " + Describe(t));
        }
    }

    std::string_view m_text;
    const Resolver& m_resolve;
    std::vector<std::string>* m_names;
    std::vector<Token> m_tokens;
    std::size_t m_next = 0;
};

}  // namespace

UnitValue Evaluate(std::string_view text, const Resolver& resolve,
                   std::vector<std::string>* names) {
    // The parser is a temporary that lives for this one call, so the text and resolver it refers
    // to outlast it. Its m_next is not rewound, so each text needs a new one.
    return Parser(text, resolve, names).Parse();
}

bool IsUnitName(std::string_view name) {
    if (name.empty()) return false;
    // Only characters are tested, not whether the unit exists: "sqrt" and "pi" pass, while "m2"
    // fails at its digit.
    for (std::size_t i = 0; i < name.size();) {
        std::size_t length = 1;
        if (!IsNameCharacter(CodePoint(name.substr(i), length))) return false;
        i += length;
    }
    return true;
}

}  // namespace qvesimunits::detail
