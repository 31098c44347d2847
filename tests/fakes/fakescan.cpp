// fakescan: a scriptable fake SANE backend (libsane-fakescan.so.1).
//
// Loaded by the real libsane dll layer (dll.conf lists "fakescan"). Driven by
// the scenario file named by FAKESCAN_SCENARIO, read at sane_init; writes a
// call log. The format is documented in tests/fakes/README.md.
//
// Only the 13 sane_fakescan_* entry points are exported (visibility preset
// "hidden" plus a linker version script). No Qt.

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "fakescan_demo.h"  // kDemoScenario: the text of demo/scenario.txt

// Plays a scanner from a text script: the scenario is parsed into option, fault and frame rules,
// and a synthetic page is drawn row by row as the caller reads it. sane_fakescan_init builds the
// global State g with its option and device tables, open gives each handle its own option values,
// start freezes parameters and layout for one sheet, and read serves bytes while applying the
// rules. Each entry point holds g_mutex for its whole body, so the helpers assume the lock is
// already taken and must not call an entry point. Descriptors and device entries point into
// strings and vectors owned by g, so those containers must not change once the tables are built.
#define FAKESCAN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// ---------------------------------------------------------------- helpers

const char *const kStatusNames[] = {
    "GOOD",   "UNSUPPORTED", "CANCELLED", "DEVICE_BUSY", "INVAL",    "EOF",
    "JAMMED", "NO_DOCS",     "COVER_OPEN", "IO_ERROR",   "NO_MEM", "ACCESS_DENIED"};
// The array index is the numeric SANE_Status value, so the order of the names must follow the
// enumeration.
const int kNumStatusNames = int(sizeof kStatusNames / sizeof kStatusNames[0]);

// Statuses are kept as int inside the backend: scenarios may name values
// outside the SANE_Status enumeration (42, 100), and holding those in an enum
// variable is undefined behaviour (UBSan's -fsanitize=enum traps on it).
std::string statusName(int v)
{
    // Values outside the table, including negative ones, come back as plain numbers, so a scripted
    // status of 42 is logged as "42".
    if (v >= 0 && v < kNumStatusNames)
        return kStatusNames[v];
    return std::to_string(v);
}

std::string trim(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return s.substr(b, e - b);
}

// Folds A to Z by hand, independent of the locale. Bytes of UTF-8 text are compared unchanged, so
// names outside ASCII must match exactly.
bool ieq(const std::string &a, const char *b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool icontains(const std::string &hay, const char *needle)
{
    std::string h, n(needle);
    for (char c : hay) h += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    for (char &c : n) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return h.find(n) != std::string::npos;
}

// Empty pieces are kept, so the result has at least one element: "" gives one empty string and
// "1,,3" gives three pieces with an empty middle one. Callers decide whether an empty piece is
// skipped or refused.
std::vector<std::string> splitChar(const std::string &s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(trim(cur));
    return out;
}

// Splits on '|' characters that are fields separators: those at either end
// of the text or with white space on at least one side. "A|B" (no blanks)
// stays one field, so capability lists such as SOFT_SELECT|SOFT_DETECT work.
std::vector<std::string> splitFields(const std::string &s)
{
    std::vector<std::string> out;
    std::string cur;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '|') {
            // Only the neighbouring characters decide: "a |b" is split because of the blank on the
            // left, while "a|b" is copied whole. A '|' at the start yields an empty first field,
            // which keeps the later fields at their positions.
            bool before = (i == 0) || s[i - 1] == ' ' || s[i - 1] == '\t';
            bool after = (i + 1 >= s.size()) || s[i + 1] == ' ' || s[i + 1] == '\t';
            if (before || after) {
                out.push_back(trim(cur));
                cur.clear();
                continue;
            }
        }
        cur += c;
    }
    out.push_back(trim(cur));
    return out;
}

// Accepts an optional sign and decimal digits only, with blanks around them trimmed. On failure
// *out keeps its old value, which lets callers preset defaults.
bool parseInt(const std::string &t, long long *out)
{
    std::string s = trim(t);
    if (s.empty())
        return false;
    size_t i = 0;
    bool neg = false;
    if (s[i] == '+' || s[i] == '-') {
        neg = s[i] == '-';
        ++i;
    }
    if (i >= s.size())
        return false;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
        // The bound is tested after every digit, so v cannot overflow a long long however long the
        // text is. Magnitudes up to 2147483648 pass because -2147483648 needs that value before
        // the sign is applied.
        if (v > 0x7fffffffLL + 1)
            return false;
    }
    *out = neg ? -v : v;
    return true;
}

// Decimal text to SANE_Fixed with integer arithmetic (locale independent).
bool parseFixed(const std::string &t, SANE_Word *out)
{
    // Works on the whole and fractional digits separately. ".5" and "5." are both accepted, a lone
    // sign or dot is not, and *out is left alone on failure.
    std::string s = trim(t);
    if (s.empty())
        return false;
    size_t i = 0;
    bool neg = false;
    if (s[i] == '+' || s[i] == '-') {
        neg = s[i] == '-';
        ++i;
    }
    long long ip = 0, frac = 0, scale = 1;
    bool digits = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        ip = ip * 10 + (s[i] - '0');
        digits = true;
        if (ip > 32767)
            return false;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            digits = true;
            // Only the first nine fraction digits count. Later ones are checked to be digits but
            // dropped, which keeps frac * 65536 within a long long.
            if (scale < 1000000000LL) {
                frac = frac * 10 + (s[i] - '0');
                scale *= 10;
            }
        }
    }
    if (!digits || i != s.size())
        return false;
    // Adding scale / 2 rounds the fraction to the nearest 1/65536. "25.4" has ip 25, frac 4 and
    // scale 10, so it becomes 25 * 65536 + 262149 / 10 = 1638400 + 26214 = 1664614.
    long long v = ip * 65536 + (frac * 65536 + scale / 2) / scale;
    if (neg)
        v = -v;
    // The test on ip alone is not enough, because rounding can carry into the whole part:
    // 32767.999999999 rounds to 32768 * 65536, one more than a SANE_Word holds, and is refused
    // here.
    if (v > 0x7fffffffLL || v < -0x7fffffffLL - 1)
        return false;
    *out = SANE_Word(v);
    return true;
}

// SANE_Fixed to decimal text: up to 4 fraction digits, no trailing zeros,
// always '.', integer arithmetic only.
std::string fmtFixed(SANE_Word w)
{
    // Widened before negating, because the most negative SANE_Word has no positive counterpart in
    // 32 bits.
    long long a = w;
    bool neg = a < 0;
    if (neg)
        a = -a;
    long long ip = a >> 16;
    // Rounds the low 16 bits to ten-thousandths. For 1664614 the low part is 26214, which gives
    // 4000, and stripping zeros leaves "25.4". A fraction that rounds up to 10000 is carried into
    // ip just below.
    long long d = ((a & 0xffff) * 10000 + 32768) >> 16;
    if (d >= 10000) {
        ++ip;
        d -= 10000;
    }
    // The sign is dropped when everything rounds to zero, so a tiny negative value prints as "0"
    // and not "-0".
    std::string s = (neg && (ip || d)) ? "-" : "";
    s += std::to_string(ip);
    if (d) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04lld", d);
        std::string f(buf);
        while (!f.empty() && f.back() == '0')
            f.pop_back();
        s += "." + f;
    }
    return s;
}

// Takes a status name in any case, with or without the upper-case SANE_STATUS_ prefix, or a
// number. Numbers are not limited to the known statuses, so a script can make the backend return a
// value that the frontend does not know.
bool parseStatus(const std::string &t, int *out)
{
    std::string s = trim(t);
    if (s.compare(0, 12, "SANE_STATUS_") == 0)
        s = s.substr(12);
    for (int i = 0; i < kNumStatusNames; ++i)
        if (ieq(s, kStatusNames[i])) {
            *out = i;
            return true;
        }
    long long v;
    if (parseInt(s, &v)) {
        *out = int(v);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- scenario

struct OptSpec {
    // These strings must stay put after buildTable, because the option descriptors hold their
    // c_str() pointers.
    std::string name, title;
    SANE_Value_Type type = SANE_TYPE_INT;
    SANE_Unit unit = SANE_UNIT_NONE;
    SANE_Int size = 0;
    SANE_Int cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
    SANE_Constraint_Type ctype = SANE_CONSTRAINT_NONE;
    bool cnull = false;                 // hostile: constraint type set, pointer null
    std::vector<std::string> list;      // string list
    std::vector<SANE_Word> words;       // word list, words[0] = count
    SANE_Range range{0, 0, 0};
    std::vector<unsigned char> defval;  // `size` bytes
};

// A range that holds while another option has a given value (for example the
// longest "br-y" with long-paper mode on, or the flatbed's length).
struct RangeRule {
    std::string option, cond, value, range;
    int line = 0;
    // Both indexes are filled in by buildTable. An optIdx of -1 switches the rule off, since real
    // option numbers looked up by effectiveRange start at 1.
    int optIdx = -1, condIdx = -1;
    SANE_Range r{0, 0, 0};
    // The parsed form of `value` for a condition on a non-string option. String conditions compare
    // with `value` itself.
    SANE_Word condWord = 0;
};

struct DeviceSpec {
    std::string name, vendor, model, type;
};

// Makes the start of sheet k return st. `used` lives in the global scenario and not in a handle,
// so `times` is a budget shared by all handles until the next init.
struct StartRule {
    int k;
    int st;
    long long times;  // < 0: unlimited
    long long used;
};

// Makes a read return st once `after` bytes of sheet k have been delivered. It fires at most once
// per sheet, which the handle tracks in `fired`, while `used` counts firings across all sheets and
// handles against `times`.
struct ReadRule {
    int k;
    long long after;
    int st;
    long long times;
    long long used;
};

// GOOD with no bytes, as a non-blocking backend answers while it waits.
struct EmptyRule {
    int k;
    long long after;
    long long count;  // < 0: every read from then on (the page never ends)
};

// Overrides for the parameters that derive computes from the options. The has flags separate "not
// given" from a given zero or negative value, so lines=-1 or deliver=0 takes effect instead of
// being read as a default.
struct FrameSpec {
    bool hasFormat = false, hasDepth = false, hasPpl = false, hasLines = false, hasBpl = false,
         hasLast = false, hasDeliver = false, hasChunk = false;
    SANE_Frame format = SANE_FRAME_RGB;
    int depth = 8, ppl = 0, lines = 0, bpl = 0, last = 1, chunk = 0;
    long long deliver = 0;
};

struct Scenario {
    std::vector<DeviceSpec> devices;
    bool noDevices = false;
    bool gdStatusSet = false;
    int gdStatus = SANE_STATUS_GOOD;
    // The number of open calls that fail, counted from init, before opening works. With 2, calls
    // one and two return openFailStatus and the third is handled normally.
    long long openFail = 0;
    int openFailStatus = SANE_STATUS_IO_ERROR;
    std::vector<OptSpec> options;
    std::vector<RangeRule> rangeRules;
    int feeder = 10;
    std::string flatbed = "Flatbed";
    std::vector<StartRule> startRules;
    std::vector<ReadRule> readRules;
    std::vector<EmptyRule> emptyRules;
    FrameSpec frame;
    std::string logPath;
};

void warn(const std::string &where, int line, const std::string &msg)
{
    std::fprintf(stderr, "fakescan: %s:%d: %s\n", where.c_str(), line, msg.c_str());
}

// Converts one scenario value to the word stored for an option of the given type. FIXED text is
// scaled by 65536, BOOL also takes words such as yes and off, and everything else must be an
// integer. *w is written only on success.
bool parseWordValue(SANE_Value_Type type, const std::string &t, SANE_Word *w)
{
    if (type == SANE_TYPE_FIXED)
        return parseFixed(t, w);
    std::string s = trim(t);
    if (type == SANE_TYPE_BOOL) {
        if (ieq(s, "true") || ieq(s, "yes") || ieq(s, "on")) {
            *w = 1;
            return true;
        }
        if (ieq(s, "false") || ieq(s, "no") || ieq(s, "off")) {
            *w = 0;
            return true;
        }
    }
    long long v;
    if (!parseInt(s, &v))
        return false;
    *w = SANE_Word(v);
    return true;
}

// Fills *o from the text after the keyword. On failure it returns false with the reason in *err.
// *err must be empty on entry, because the STRING branch uses it for a mere warning and tests
// whether it was set.
bool parseOption(const std::string &rest, OptSpec *o, std::string *err)
{
    std::vector<std::string> f = splitFields(rest);
    if (f.size() < 7) {
        *err = "option needs 8 fields: name | title | type | unit | size | cap | constraint | value";
        return false;
    }
    // The value is the last field, so surplus fields can only come from separators inside it. The
    // pieces were trimmed when split, so "a  |  b" is rebuilt as "a | b".
    if (f.size() > 8) {  // a value holding " | " is joined back
        std::string v = f[7];
        for (size_t i = 8; i < f.size(); ++i) v += " | " + f[i];
        f.resize(8);
        f[7] = v;
    }
    std::string value = f.size() > 7 ? f[7] : std::string();
    o->name = f[0];
    o->title = f[1];

    const std::string &ty = f[2];
    if (ieq(ty, "BOOL")) o->type = SANE_TYPE_BOOL;
    else if (ieq(ty, "INT")) o->type = SANE_TYPE_INT;
    else if (ieq(ty, "FIXED")) o->type = SANE_TYPE_FIXED;
    else if (ieq(ty, "STRING")) o->type = SANE_TYPE_STRING;
    else if (ieq(ty, "BUTTON")) o->type = SANE_TYPE_BUTTON;
    else if (ieq(ty, "GROUP")) o->type = SANE_TYPE_GROUP;
    else { *err = "unknown type " + ty; return false; }

    const std::string &un = f[3];
    if (un.empty() || ieq(un, "NONE")) o->unit = SANE_UNIT_NONE;
    else if (ieq(un, "PIXEL")) o->unit = SANE_UNIT_PIXEL;
    else if (ieq(un, "BIT")) o->unit = SANE_UNIT_BIT;
    else if (ieq(un, "MM")) o->unit = SANE_UNIT_MM;
    else if (ieq(un, "DPI")) o->unit = SANE_UNIT_DPI;
    else if (ieq(un, "PERCENT")) o->unit = SANE_UNIT_PERCENT;
    else if (ieq(un, "MICROSECOND")) o->unit = SANE_UNIT_MICROSECOND;
    else { *err = "unknown unit " + un; return false; }

    long long size = 0;
    if (!f[4].empty() && (!parseInt(f[4], &size) || size < 0 || size > (1 << 20))) {
        *err = "bad size " + f[4];
        return false;
    }

    if (f[5].empty()) {
        // An empty capability field makes an ordinary option settable and readable, while a group
        // gets no capabilities. A given field replaces this default completely and is not added to
        // it.
        o->cap = (o->type == SANE_TYPE_GROUP) ? 0 : (SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT);
    } else {
        long long num;
        if (parseInt(f[5], &num)) {
            o->cap = SANE_Int(num);
        } else {
            o->cap = 0;
            std::string c = f[5];
            // All three joiners end up as '|', so SOFT_SELECT+SOFT_DETECT and
            // SOFT_SELECT,SOFT_DETECT mean the same. A '|' written with blanks would already have
            // been taken as a field separator.
            for (char &ch : c) if (ch == '+' || ch == ',') ch = '|';
            for (const std::string &tok : splitChar(c, '|')) {
                if (ieq(tok, "SOFT_SELECT")) o->cap |= SANE_CAP_SOFT_SELECT;
                else if (ieq(tok, "HARD_SELECT")) o->cap |= SANE_CAP_HARD_SELECT;
                else if (ieq(tok, "SOFT_DETECT")) o->cap |= SANE_CAP_SOFT_DETECT;
                else if (ieq(tok, "EMULATED")) o->cap |= SANE_CAP_EMULATED;
                else if (ieq(tok, "AUTOMATIC")) o->cap |= SANE_CAP_AUTOMATIC;
                else if (ieq(tok, "INACTIVE")) o->cap |= SANE_CAP_INACTIVE;
                else if (ieq(tok, "ADVANCED")) o->cap |= SANE_CAP_ADVANCED;
                else if (ieq(tok, "NONE") || tok.empty()) {}
                else { *err = "unknown capability " + tok; return false; }
            }
        }
    }

    // Constraint. Any constraint may be given with any type (hostile tables);
    // it is only enforced where the type fits.
    const std::string &cs = f[6];
    // Constraint numbers use the unit of the option value: for FIXED, "range:0,210" is stored as 0
    // and 13762560. Other types read their constraint numbers as integers.
    SANE_Value_Type numType = o->type == SANE_TYPE_FIXED ? SANE_TYPE_FIXED : SANE_TYPE_INT;
    if (cs.empty() || ieq(cs, "none")) {
        o->ctype = SANE_CONSTRAINT_NONE;
    } else if (ieq(cs, "nulllist") || ieq(cs, "nullwords") || ieq(cs, "nullrange")) {
        // Records which constraint type to announce but stores no data. buildTable then leaves the
        // pointer null, and constrainWord accepts numeric values unchecked.
        o->cnull = true;
        o->ctype = ieq(cs, "nulllist") ? SANE_CONSTRAINT_STRING_LIST
                 : ieq(cs, "nullwords") ? SANE_CONSTRAINT_WORD_LIST : SANE_CONSTRAINT_RANGE;
    } else if (cs.compare(0, 5, "list:") == 0) {
        o->ctype = SANE_CONSTRAINT_STRING_LIST;
        for (const std::string &w : splitChar(cs.substr(5), ','))
            if (!w.empty()) o->list.push_back(w);
    } else if (cs.compare(0, 6, "words:") == 0) {
        o->ctype = SANE_CONSTRAINT_WORD_LIST;
        // SANE word lists carry their length in the first word. The slot is reserved here and
        // filled after the loop, since empty entries are skipped: "words:100,,300" ends as 2, 100,
        // 300.
        o->words.push_back(0);
        for (const std::string &w : splitChar(cs.substr(6), ',')) {
            if (w.empty()) continue;
            SANE_Word v;
            if (!parseWordValue(numType, w, &v)) { *err = "bad word " + w; return false; }
            o->words.push_back(v);
        }
        o->words[0] = SANE_Word(o->words.size() - 1);
    } else if (cs.compare(0, 6, "range:") == 0) {
        o->ctype = SANE_CONSTRAINT_RANGE;
        std::vector<std::string> r = splitChar(cs.substr(6), ',');
        if (r.size() < 2 || r.size() > 3) { *err = "range needs min,max[,quant]"; return false; }
        SANE_Word mn, mx, q = 0;
        if (!parseWordValue(numType, r[0], &mn) || !parseWordValue(numType, r[1], &mx) ||
            (r.size() == 3 && !r[2].empty() && !parseWordValue(numType, r[2], &q))) {
            *err = "bad range " + cs;
            return false;
        }
        o->range = SANE_Range{mn, mx, q};
    } else {
        *err = "unknown constraint " + cs;
        return false;
    }

    // Size and default value.
    switch (o->type) {
    case SANE_TYPE_GROUP:
    case SANE_TYPE_BUTTON:
        o->size = SANE_Int(size);
        o->defval.assign(size_t(size), 0);
        break;
    case SANE_TYPE_STRING: {
        // Without an explicit size, the buffer is made to fit the longest of the value and the
        // list entries plus the terminating zero. A list of "Flatbed" and "ADF" therefore gives 8.
        size_t natural = value.size() + 1;
        for (const std::string &w : o->list) natural = std::max(natural, w.size() + 1);
        if (size == 0) size = (long long)natural;
        if ((long long)value.size() + 1 > size) {
            *err = "value longer than size - 1, cut";
            value.resize(size_t(size - 1));
        }
        o->size = SANE_Int(size);
        o->defval.assign(size_t(size), 0);
        std::memcpy(o->defval.data(), value.data(), value.size());
        if (!err->empty()) {  // warning only
            std::string w = *err;
            err->clear();
            warn("option " + o->name, 0, w);
        }
        break;
    }
    default: {
        std::vector<std::string> parts = value.empty() ? std::vector<std::string>{"0"} : splitChar(value, ',');
        // The size follows the number of comma-separated values, four bytes each. An explicit size
        // is rounded up to whole words, so 6 becomes 8. Words without a value stay 0, and values
        // beyond the size are not read.
        if (size == 0) size = 4 * (long long)parts.size();
        if (size % 4 != 0) size += 4 - size % 4;
        size_t n = size_t(size / 4);
        std::vector<SANE_Word> ws(n, 0);
        for (size_t i = 0; i < n && i < parts.size(); ++i) {
            if (!parseWordValue(o->type, parts[i], &ws[i])) {
                *err = "bad value " + parts[i];
                return false;
            }
        }
        o->size = SANE_Int(size);
        o->defval.assign(size_t(size), 0);
        std::memcpy(o->defval.data(), ws.data(), n * sizeof(SANE_Word));
        break;
    }
    }
    return true;
}

// Only the keys that appear are changed, so several frame lines in one scenario add up, and a
// later one overrides just what it names.
bool parseFrame(const std::string &rest, FrameSpec *fr, std::string *err)
{
    std::string cur;
    std::vector<std::string> toks;
    // The added blank makes the loop flush the last token too. parseScenario uses the same trick
    // for its word list.
    for (char c : rest + " ") {
        if (c == ' ' || c == '\t') {
            if (!cur.empty()) toks.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    for (const std::string &t : toks) {
        size_t eq = t.find('=');
        if (eq == std::string::npos) { *err = "frame key without '=': " + t; return false; }
        std::string k = t.substr(0, eq), v = t.substr(eq + 1);
        long long n = 0;
        if (ieq(k, "format")) {
            fr->hasFormat = true;
            if (ieq(v, "GRAY")) fr->format = SANE_FRAME_GRAY;
            else if (ieq(v, "RGB")) fr->format = SANE_FRAME_RGB;
            else if (ieq(v, "RED")) fr->format = SANE_FRAME_RED;
            else if (ieq(v, "GREEN")) fr->format = SANE_FRAME_GREEN;
            else if (ieq(v, "BLUE")) fr->format = SANE_FRAME_BLUE;
            else if (parseInt(v, &n)) fr->format = SANE_Frame(n);
            else { *err = "bad format " + v; return false; }
            continue;
        }
        if (!parseInt(v, &n)) { *err = "bad number in " + t; return false; }
        if (ieq(k, "depth")) { fr->hasDepth = true; fr->depth = int(n); }
        else if (ieq(k, "ppl")) { fr->hasPpl = true; fr->ppl = int(n); }
        else if (ieq(k, "lines")) { fr->hasLines = true; fr->lines = int(n); }
        else if (ieq(k, "bpl")) { fr->hasBpl = true; fr->bpl = int(n); }
        else if (ieq(k, "last_frame")) { fr->hasLast = true; fr->last = int(n); }
        else if (ieq(k, "deliver")) { fr->hasDeliver = true; fr->deliver = n < 0 ? 0 : n; }
        else if (ieq(k, "chunk")) { fr->hasChunk = true; fr->chunk = int(n); }
        else { *err = "unknown frame key " + k; return false; }
    }
    return true;
}

// Parses scenario text. Bad lines are reported on stderr and skipped.
void parseScenario(const std::string &text, const std::string &where, Scenario *sc)
{
    size_t pos = 0;
    int lineNo = 0;
    // The condition is <= so that empty text and text without a final newline are still handled.
    // In the last round nl is the text size, pos moves one beyond it, and the loop ends.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        std::string raw = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        size_t sp = 0;
        while (sp < line.size() && line[sp] != ' ' && line[sp] != '\t') ++sp;
        std::string kw = line.substr(0, sp);
        // Two views of the same text follow: `rest` for keywords whose fields are split at '|',
        // and `w` for those that take blank-separated words.
        std::string rest = line.substr(sp);  // untrimmed (leading '|' matters for options)
        std::string err;
        std::vector<std::string> w;
        {
            std::string cur;
            for (char c : rest + " ") {
                if (c == ' ' || c == '\t') {
                    if (!cur.empty()) w.push_back(cur);
                    cur.clear();
                } else {
                    cur += c;
                }
            }
        }
        long long n = 0, m = 0;
        int st;
        if (kw == "device") {
            std::vector<std::string> f = splitFields(rest);
            if (f.empty() || f[0].empty()) { warn(where, lineNo, "device needs a name"); continue; }
            // Missing vendor, model or type fields become empty strings, and surplus fields are
            // dropped. Only the name is required.
            f.resize(4);
            sc->devices.push_back(DeviceSpec{f[0], f[1], f[2], f[3]});
        } else if (kw == "no_devices") {
            sc->noDevices = true;
        } else if (kw == "get_devices_status") {
            if (w.size() != 1 || !parseStatus(w[0], &st)) { warn(where, lineNo, "bad status"); continue; }
            sc->gdStatusSet = true;
            sc->gdStatus = st;
        } else if (kw == "open_fail") {
            // The rule is stored only when every argument has been parsed, so a bad status leaves
            // any earlier open_fail setting in force.
            if (w.empty() || w.size() > 2 || !parseInt(w[0], &n) || n < 0) { warn(where, lineNo, "open_fail <k> [STATUS]"); continue; }
            st = SANE_STATUS_IO_ERROR;
            if (w.size() == 2 && !parseStatus(w[1], &st)) { warn(where, lineNo, "bad status"); continue; }
            sc->openFail = n;
            sc->openFailStatus = st;
        } else if (kw == "option") {
            OptSpec o;
            if (!parseOption(rest, &o, &err)) { warn(where, lineNo, err); continue; }
            sc->options.push_back(o);
        } else if (kw == "range_when") {
            std::vector<std::string> f = splitFields(rest);
            // Only the first '=' splits the condition, so the value may itself contain one. The
            // range text is kept unparsed because its number format depends on the option's type,
            // which may not be known until the whole file has been read.
            size_t eq = f.size() == 3 ? f[1].find('=') : std::string::npos;
            if (eq == std::string::npos || f[0].empty() || eq == 0) {
                warn(where, lineNo, "range_when <option> | <option>=<value> | <min>,<max>[,quant]");
                continue;
            }
            RangeRule r;
            r.option = f[0];
            r.cond = trim(f[1].substr(0, eq));
            r.value = trim(f[1].substr(eq + 1));
            r.range = f[2];
            r.line = lineNo;
            sc->rangeRules.push_back(r);
        } else if (kw == "feeder") {
            if (w.size() != 1 || !parseInt(w[0], &n) || n < 0) { warn(where, lineNo, "feeder <N>"); continue; }
            sc->feeder = int(n);
        } else if (kw == "flatbed_source") {
            sc->flatbed = trim(rest);
        } else if (kw == "start_status") {
            if (w.size() < 2 || w.size() > 3 || !parseInt(w[0], &n) || !parseStatus(w[1], &st) ||
                (w.size() == 3 && !parseInt(w[2], &m))) {
                warn(where, lineNo, "start_status <k> <STATUS> [times]");
                continue;
            }
            // A left-out count becomes -1, meaning no limit. Rules are appended, and
            // sane_fakescan_start takes the first that matches, so the file order decides between
            // rules for the same sheet.
            sc->startRules.push_back(StartRule{int(n), st, w.size() == 3 ? m : -1, 0});
        } else if (kw == "read_status") {
            long long after = 0;
            if (w.size() < 3 || w.size() > 4 || !parseInt(w[0], &n) || !parseInt(w[1], &after) ||
                !parseStatus(w[2], &st) || (w.size() == 4 && !parseInt(w[3], &m))) {
                warn(where, lineNo, "read_status <k> <after_bytes> <STATUS> [times]");
                continue;
            }
            sc->readRules.push_back(ReadRule{int(n), after < 0 ? 0 : after, st, w.size() == 4 ? m : -1, 0});
        } else if (kw == "empty_reads") {
            long long after = 0;
            if (w.size() < 2 || w.size() > 3 || !parseInt(w[0], &n) || !parseInt(w[1], &after) ||
                (w.size() == 3 && (!parseInt(w[2], &m) || m < 0))) {
                warn(where, lineNo, "empty_reads <k> <after_bytes> [count]");
                continue;
            }
            sc->emptyRules.push_back(EmptyRule{int(n), after < 0 ? 0 : after, w.size() == 3 ? m : -1});
        } else if (kw == "frame") {
            if (!parseFrame(rest, &sc->frame, &err)) { warn(where, lineNo, err); continue; }
        } else if (kw == "log") {
            sc->logPath = trim(rest);
        } else {
            warn(where, lineNo, "unknown keyword " + kw);
        }
    }
}

// ---------------------------------------------------------------- state

struct Layout {
    int W = 0, H = 0;
    int ml = 0, xr = 0;               // text column
    int titleY0 = 0, titleY1 = 0, titleX1 = 0;
    int ruleY0 = 0, ruleY1 = 0;
    // The stripe lies directly under the logo, from logoY1 to stripeY1, so genRow can test both as
    // one band.
    int logoX0 = 0, logoX1 = 0, logoY0 = 0, logoY1 = 0, stripeY1 = 0;
    int cx2 = 0, cy2 = 0;             // circle centre, doubled
    long long r2x4 = 0;               // (2r)^2
    int textY0 = 0, textY1 = 0, pitch = 1, ascY0 = 0, xhY0 = 0, xhY1 = 0;
    int letterW = 1, letterGap = 1, wordGap = 2;
    int pnY0 = 0, pnY1 = 0, pnX0 = 0, sq = 1, sqGap = 1, sqT = 1;
    int pageNo = 1;
    uint32_t seed = 0;
    std::vector<int> lineWidth;       // per text line: right end in px, 0 = blank
};

// start leads to Scanning, the end of the data to Done, and cancel to Cancelled. A failed start
// goes back to Idle. Reads answer EOF in Done, CANCELLED in Cancelled and INVAL in Idle.
enum class PageState { Idle, Scanning, Done, Cancelled };

struct Handle {
    int dev = 0;
    // Indexed by option number, so entry 0 is an empty placeholder for the option count. Each
    // other entry has the length of that option's defval, which the copying code relies on.
    std::vector<std::vector<unsigned char>> values;  // per option
    int consumed = 0;        // sheets taken from the current fill
    int flatbedCount = 0;
    // Grows over both sources and is not reset when the feeder refills, so the number drawn on the
    // page tells pages of one handle apart.
    int pageNo = 0;          // successful starts since open
    PageState state = PageState::Idle;
    // A copy made by start. Options changed during a page do not disturb it and affect the next
    // page only.
    SANE_Parameters p{};
    long long total = 0, delivered = 0;
    int chunk = 0;
    int sheetK = 0;
    std::vector<char> fired;  // per read rule, fired during this sheet
    std::vector<long long> emptied;  // per empty-read rule, empty reads given during this sheet
    Layout lay;
    std::vector<unsigned char> row;
    // The row now held in `row`, or -1 for none. rowKey names its content: rows with the same
    // nonzero key look alike, and 0 means the content cannot be reused.
    long long rowIdx = -1;
    uint64_t rowKey = 0;
};

struct State {
    Scenario sc;
    // Holds raw pointers into `sc`, `listPtrs` and `liveRanges`. Adding or removing elements there
    // after buildTable would leave those pointers dangling.
    std::vector<SANE_Option_Descriptor> descs;
    std::vector<std::vector<const char *>> listPtrs;
    std::vector<SANE_Range> liveRanges;  // per option: the range last handed out
    std::vector<SANE_Device> devs;
    std::vector<const SANE_Device *> devList;
    int logFd = -1;
    long long openCalls = 0;
    std::vector<Handle *> handles;
};

std::mutex g_mutex;
State *g = nullptr;

// Writes one line per call: line breaks inside the text become blanks, so an option value cannot
// split an entry. Does nothing before init or without a log file.
void logLine(const std::string &s)
{
    if (!g || g->logFd < 0)
        return;
    std::string l = s;
    for (char &c : l) if (c == '\n' || c == '\r') c = ' ';
    l += '\n';
    const char *p = l.data();
    size_t left = l.size();
    while (left > 0) {
        ssize_t n = ::write(g->logFd, p, left);
        if (n < 0) {
            // An interrupted write is retried and a short one continues from where it stopped. Any
            // other error drops the rest of the line, so a failing log does not change what the
            // scanner calls return.
            if (errno == EINTR) continue;
            return;
        }
        p += n;
        left -= size_t(n);
    }
}

// Compares the pointer with the list of open handles without dereferencing it, so a closed or
// made-up handle is refused before its memory is touched.
bool validHandle(SANE_Handle h)
{
    if (!g || !h) return false;
    for (Handle *x : g->handles)
        if (x == h) return true;
    return false;
}

// Returns the SANE option number, which is one more than the index in sc.options because option 0
// is the count. Case is ignored, the first of several equal names wins, and -1 means not found.
int findOption(const char *name)
{
    for (size_t i = 1; i < g->sc.options.size() + 1; ++i)
        if (ieq(g->sc.options[i - 1].name, name)) return int(i);
    return -1;
}

const OptSpec &spec(int idx) { return g->sc.options[size_t(idx - 1)]; }

// The range option idx has for handle h: the first rule whose condition
// holds, else the option's own.
const SANE_Range &effectiveRange(const Handle *h, int idx)
{
    // With the rule "br-y | mode=Gray | 0,500", br-y gets 0 to 500 while this handle's mode is
    // exactly "Gray" and its own range otherwise. String conditions are case-sensitive, and
    // numeric ones look at the first word only. The returned reference points into g->sc and stays
    // valid until the state is freed.
    for (const RangeRule &r : g->sc.rangeRules) {
        if (r.optIdx != idx || r.condIdx < 0) continue;
        const OptSpec &c = spec(r.condIdx);
        const std::vector<unsigned char> &v = h->values[size_t(r.condIdx)];
        bool holds;
        if (c.type == SANE_TYPE_STRING) {
            const char *t = reinterpret_cast<const char *>(v.data());
            holds = std::string(t, strnlen(t, v.size())) == r.value;
        } else {
            SANE_Word w = 0;
            if (v.size() >= sizeof w) std::memcpy(&w, v.data(), sizeof w);
            holds = w == r.condWord;
        }
        if (holds) return r.r;
    }
    return spec(idx).range;
}

// Reads the first word of a numeric option as a double, so INT and FIXED geometry look the same to
// derive. If the option is absent or of another type, *out is untouched, and derive's preset
// defaults depend on that.
bool wordOption(const Handle *h, const char *name, double *out)
{
    int i = findOption(name);
    if (i < 0) return false;
    const OptSpec &o = spec(i);
    if (o.size < 4 || (o.type != SANE_TYPE_INT && o.type != SANE_TYPE_FIXED)) return false;
    SANE_Word w;
    std::memcpy(&w, h->values[size_t(i)].data(), sizeof w);
    *out = o.type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
    return true;
}

bool stringOption(const Handle *h, const char *name, std::string *out)
{
    int i = findOption(name);
    if (i < 0 || spec(i).type != SANE_TYPE_STRING) return false;
    const std::vector<unsigned char> &v = h->values[size_t(i)];
    *out = std::string(reinterpret_cast<const char *>(v.data()), strnlen(reinterpret_cast<const char *>(v.data()), v.size()));
    return true;
}

// ---------------------------------------------------------------- frames

struct Derived {
    SANE_Parameters p;
    double res;
    int layoutH;  // nominal page height in rows (for the picture)
    long long total;
    int chunk;
};

int channelsOf(SANE_Frame f) { return f == SANE_FRAME_RGB ? 3 : 1; }

// Rounds up to whole bytes: 2480 pixels take 7440 bytes as 8-bit RGB and 310 as 1-bit gray, while
// 2481 one-bit pixels need 311. A depth of zero or less is counted as 8.
long long derivedBpl(SANE_Frame f, int depth, int ppl)
{
    long long bits = (long long)ppl * channelsOf(f) * (depth > 0 ? depth : 8);
    return (bits + 7) / 8;
}

// Works out from the handle's current options, and then from the frame overrides, what a page
// started now would look like. It changes nothing in the handle, so get_parameters can use it as a
// forecast and start as the real thing.
Derived derive(const Handle *h)
{
    Derived d{};
    SANE_Frame fmt = SANE_FRAME_RGB;
    int depth = 8;
    std::string mode;
    if (stringOption(h, "mode", &mode)) {
        // The mode is matched by parts of its name, colour first. Names that match nothing count
        // as 8-bit gray, and a device without a mode option scans in colour.
        if (icontains(mode, "color") || icontains(mode, "colour") || mode.find("彩色") != std::string::npos) {
            fmt = SANE_FRAME_RGB;
        } else if (icontains(mode, "lineart") || icontains(mode, "binary") || icontains(mode, "halftone") ||
                   mode.find("黑白") != std::string::npos) {
            fmt = SANE_FRAME_GRAY;
            depth = 1;
        } else {
            fmt = SANE_FRAME_GRAY;
        }
    }
    double dep;
    // A bilevel mode fixes the depth at 1, so the depth option matters only for gray and colour,
    // and only with the values 1, 8 and 16.
    if (depth != 1 && wordOption(h, "depth", &dep) && (dep == 1 || dep == 8 || dep == 16))
        depth = int(dep);
    double res = 300;
    if (!wordOption(h, "resolution", &res) || res <= 0)
        res = 300;
    double tlx = 0, tly = 0, brx = 210, bry = 297;
    wordOption(h, "tl-x", &tlx);
    wordOption(h, "tl-y", &tly);
    wordOption(h, "br-x", &brx);
    wordOption(h, "br-y", &bry);
    double wmm = brx - tlx, hmm = bry - tly;
    if (wmm < 0) wmm = 0;
    if (hmm < 0) hmm = 0;
    // Millimetres to pixels, rounded to nearest. The default area of 210 by 297 at 300 dpi gives
    // 2480 pixels and 3508 lines, which in 8-bit RGB is 7440 * 3508 = 26099520 bytes. Reversed
    // corners were made 0 above.
    long long ppl = (long long)(wmm / 25.4 * res + 0.5);
    long long lines = (long long)(hmm / 25.4 * res + 0.5);
    if (ppl > 1000000) ppl = 1000000;
    if (lines > 1000000) lines = 1000000;
    d.res = res;
    // The drawing height is taken before the overrides. A scripted negative line count therefore
    // still has a full page to draw from.
    d.layoutH = int(lines);

    const FrameSpec &fr = g->sc.frame;
    if (fr.hasFormat) fmt = fr.format;
    if (fr.hasDepth) depth = fr.depth;
    if (fr.hasPpl) ppl = fr.ppl;
    if (fr.hasLines) lines = fr.lines;
    if (fr.hasLines && fr.lines > 0) d.layoutH = fr.lines;
    // Uses the overridden format, depth and width, so scripting depth=16 alone also doubles an
    // 8-bit line. A scripted bpl replaces the result even when it does not fit the width.
    long long bpl = fr.hasBpl ? fr.bpl : derivedBpl(fmt, depth, int(ppl));
    d.p.format = fmt;
    d.p.depth = depth;
    d.p.pixels_per_line = SANE_Int(ppl);
    d.p.lines = SANE_Int(lines);
    d.p.bytes_per_line = SANE_Int(bpl);
    d.p.last_frame = fr.hasLast ? fr.last : SANE_TRUE;
    // deliver takes precedence over the announced size, so a page can end in the middle of a row
    // or run past its last line. For an unknown length (negative lines) without deliver, ten rows
    // are sent.
    if (fr.hasDeliver)
        d.total = fr.deliver;
    else if (lines < 0)
        d.total = 10 * (bpl > 0 ? bpl : 0);
    else
        d.total = (bpl > 0 ? bpl : 0) * lines;
    d.chunk = fr.hasChunk ? fr.chunk : 0;
    // Without a usable height, the picture is laid out in A4 proportions from the width. Only the
    // drawing is affected, as the announced line count stays as it is.
    if (d.layoutH <= 0)
        d.layoutH = int(ppl * 297 / 210);
    return d;
}

// ---------------------------------------------------------------- pixels

uint32_t hash32(uint32_t a, uint32_t b, uint32_t c)
{
    uint64_t x = (uint64_t(a) * 0x9E3779B97F4A7C15ULL) ^ (uint64_t(b) * 0xC2B2AE3D27D4EB4FULL) ^
                 (uint64_t(c) * 0x165667B19E3779F9ULL);
    x ^= x >> 31;
    x *= 0xD6E8FEB86659FD93ULL;
    x ^= x >> 32;
    x *= 0xD6E8FEB86659FD93ULL;
    x ^= x >> 32;
    return uint32_t(x);
}

// Never returns less than 1, so parts of the drawing do not vanish at low resolutions.
int mmToPx(double mm, double res)
{
    int v = int(mm / 25.4 * res + 0.5);
    return v < 1 ? 1 : v;
}

void makeLayout(Handle *h, const Derived &d)
{
    Layout &L = h->lay;
    L = Layout();
    L.W = d.p.pixels_per_line > 0 ? d.p.pixels_per_line : 0;
    L.H = d.layoutH;
    L.pageNo = h->pageNo;
    // The seed depends on the page number alone: the same page number at the same size and
    // resolution gives the same picture, and different pages get different text.
    L.seed = hash32(uint32_t(h->pageNo), 0x5ca9, 7);
    double r = d.res;
    auto px = [r](double mm) { return mmToPx(mm, r); };
    int W = L.W, H = L.H;
    // Sizes are given in millimetres but capped by a share of the page, here an eighth of the
    // width, so small scan areas keep a usable layout.
    L.ml = std::min(px(20), W / 8);
    L.xr = W - L.ml;
    int top = std::min(px(15), H / 16);
    L.titleY0 = top;
    L.titleY1 = top + std::max(1, std::min(px(9), H / 30));
    int textW = std::max(0, L.xr - L.ml);
    L.titleX1 = L.ml + int(textW * (0.35 + 0.25 * (L.seed % 100) / 100.0));
    int logo = std::min(px(26), W / 6);
    L.logoX1 = L.xr;
    L.logoX0 = L.xr - logo;
    L.logoY0 = std::max(0, top - logo / 6);
    L.logoY1 = L.logoY0 + logo;
    L.stripeY1 = L.logoY1 + std::max(1, logo / 8);
    // The centre is kept doubled because it may fall between two pixels. The circle's radius is
    // 0.3 of the logo, so rad2, twice the radius, is 0.6 of it: a logo of 307 pixels gives 184.
    L.cx2 = L.logoX0 + L.logoX1;
    L.cy2 = L.logoY0 + L.logoY1;
    long long rad2 = (long long)logo * 6 / 10;  // 2 * radius (radius 0.3 logo)
    L.r2x4 = rad2 * rad2;
    L.ruleY0 = L.stripeY1 + std::max(1, px(4));
    L.ruleY1 = L.ruleY0 + std::max(1, px(0.4));
    // One text line at 300 dpi on a page of 3508 rows is min(65, 87) = 65 rows high. Ascenders
    // then start at row 13 of the line, letter bodies at row 26, and both end before row 52.
    L.pitch = std::max(3, std::min(px(5.5), H / 40));
    L.ascY0 = L.pitch * 2 / 10;
    L.xhY0 = L.pitch * 4 / 10;
    L.xhY1 = std::max(L.xhY0 + 1, L.pitch * 8 / 10);
    L.letterW = std::max(2, px(1.7));
    L.letterGap = std::max(1, L.letterW / 5);
    L.wordGap = std::max(2, px(2.2));
    L.sq = std::max(3, std::min(px(3), H / 60));
    L.sqGap = std::max(1, L.sq / 3);
    L.sqT = std::max(1, L.sq / 6);
    const int bits = 10;
    int pnW = bits * L.sq + (bits - 1) * L.sqGap;
    L.pnX0 = (W - pnW) / 2;
    // The page number is placed from the bottom edge upwards, and the text area then takes what is
    // left between it and the rule. If nothing is left, nLines is 0 and the page has no text.
    L.pnY1 = H - std::min(px(10), H / 20);
    L.pnY0 = L.pnY1 - L.sq;
    L.textY0 = L.ruleY1 + std::max(1, px(8));
    L.textY1 = L.pnY0 - std::max(1, px(8));
    // Paragraphs: 2..7 lines, a blank line between; last line of each shorter.
    int nLines = L.textY1 > L.textY0 ? (L.textY1 - L.textY0) / L.pitch : 0;
    L.lineWidth.assign(size_t(std::max(0, nLines)), 0);
    int j = 0, para = 0;
    while (j < nLines) {
        int len = 2 + int(hash32(L.seed, uint32_t(para), 1) % 6);
        for (int i = 0; i < len && j < nLines; ++i, ++j) {
            // The last line of a paragraph ends at 20 to 80 percent of the column, the others at
            // most 4 percent short of the right margin. This gives a ragged edge that is still the
            // same on every run.
            if (i == len - 1)
                L.lineWidth[size_t(j)] = L.ml + int(textW * (0.2 + 0.6 * (hash32(L.seed, uint32_t(j), 2) % 100) / 100.0));
            else
                L.lineWidth[size_t(j)] = L.xr - int(textW * 0.04 * (hash32(L.seed, uint32_t(j), 3) % 100) / 100.0);
        }
        // Skipping an index leaves its width at the initial 0, which genRow takes as a blank line.
        ++j;  // blank line
        ++para;
    }
}

struct Rgb {
    uint8_t r, g, b;
};
const Rgb kWhite{255, 255, 255}, kInk{18, 18, 22}, kTitle{52, 52, 60}, kRule{120, 120, 120},
    kBlue{25, 70, 190}, kYellow{250, 205, 40}, kRed{210, 35, 35};

// Draws horizontal runs of one colour into a row buffer in the page's format and depth. The buffer
// must hold bpl bytes, and maxPx must not exceed what fits, because `run` clips only against
// maxPx.
struct RowWriter {
    unsigned char *row;
    int bpl;
    SANE_Frame fmt;
    int depth;
    int ch;
    int maxPx;  // pixels that fit into the row and the page

    uint8_t chan(const Rgb &c, int i) const
    {
        if (fmt == SANE_FRAME_RGB) return i == 0 ? c.r : i == 1 ? c.g : c.b;
        if (fmt == SANE_FRAME_RED) return c.r;
        if (fmt == SANE_FRAME_GREEN) return c.g;
        if (fmt == SANE_FRAME_BLUE) return c.b;
        // Weighted brightness for gray. In bilevel scans, where values below 128 turn black, the
        // blue comes to 70 and goes black, the yellow comes to 199 and stays white, and the rule's
        // 120 goes black.
        return uint8_t((299 * c.r + 587 * c.g + 114 * c.b) / 1000);
    }

    void white()
    {
        // In 1-bit gray a set bit means black, so white paper is all zero bits. In the other
        // formats full intensity is white.
        bool grayBit = depth == 1 && fmt != SANE_FRAME_RGB && fmt != SANE_FRAME_RED &&
                       fmt != SANE_FRAME_GREEN && fmt != SANE_FRAME_BLUE;
        std::memset(row, grayBit ? 0x00 : 0xff, size_t(bpl));
    }

    void setBit(long long bit, bool on)
    {
        // Pixel 0 is the highest bit of the first byte, as SANE packs bilevel data.
        unsigned char m = uint8_t(0x80u >> (bit & 7));
        if (on) row[bit >> 3] |= m;
        else row[bit >> 3] &= uint8_t(~m);
    }

    // Paints pixels x0 up to but not including x1. Runs that are empty or fall outside the row are
    // cut or ignored, so callers can pass positions beyond the edges.
    void run(int x0, int x1, const Rgb &c)
    {
        if (x0 < 0) x0 = 0;
        if (x1 > maxPx) x1 = maxPx;
        if (x0 >= x1) return;
        if (depth == 8) {
            if (ch == 1) {
                std::memset(row + x0, chan(c, 0), size_t(x1 - x0));
            } else if (c.r == c.g && c.g == c.b) {
                std::memset(row + 3 * x0, c.r, size_t(3 * (x1 - x0)));
            } else {
                unsigned char *p = row + 3 * x0;
                for (int x = x0; x < x1; ++x, p += 3) {
                    p[0] = c.r;
                    p[1] = c.g;
                    p[2] = c.b;
                }
            }
        } else if (depth == 1 && ch == 1 && fmt == SANE_FRAME_GRAY) {
            bool on = chan(c, 0) < 128;  // set bit = black
            // Single bits are set up to the byte boundaries and whole bytes between them are
            // filled at once. For 5 to 20, bits 5 to 7 and 16 to 19 are set one by one and byte 1
            // is filled.
            long long b0 = x0, b1 = x1;
            while (b0 < b1 && (b0 & 7)) setBit(b0++, on);
            while (b1 > b0 && (b1 & 7)) setBit(--b1, on);
            if (b1 > b0) std::memset(row + (b0 >> 3), on ? 0xff : 0x00, size_t((b1 - b0) >> 3));
        } else if (depth == 1) {
            for (int x = x0; x < x1; ++x)
                for (int i = 0; i < ch; ++i) setBit((long long)x * ch + i, chan(c, i) >= 128);
        } else if (depth == 16) {
            for (int x = x0; x < x1; ++x)
                for (int i = 0; i < ch; ++i) {
                    // Multiplying by 257 spreads 8 bits over 16 exactly: 0 stays 0 and 255 becomes
                    // 65535. The value is copied in the machine's byte order, which is what SANE
                    // uses for 16-bit samples.
                    uint16_t v = uint16_t(chan(c, i) * 257);
                    std::memcpy(row + 2 * ((size_t)x * ch + i), &v, 2);
                }
        }
        // other depths: the row stays white
    }
};

// Leaves row r of the current page in h->row. It first classifies the row, then draws only if the
// buffer does not already show the same content. The caller must have checked that bytes_per_line
// is positive.
void genRow(Handle *h, long long r)
{
    const Layout &L = h->lay;
    const SANE_Parameters &p = h->p;
    int bpl = p.bytes_per_line;
    RowWriter w{h->row.data(), bpl, p.format, p.depth, channelsOf(p.format), 0};
    long long bitsPerPx = (long long)w.ch * (p.depth > 0 ? p.depth : 8);
    // The number of pixels the line buffer can hold. A scripted bpl that is too small for the
    // width cuts the picture on the right instead of letting it run over the buffer.
    long long fit = (long long)bpl * 8 / bitsPerPx;
    w.maxPx = int(std::min<long long>(fit, L.W));

    // Row kinds with identical content share a key so the buffer is reused.
    uint64_t key = 1;  // white
    int y = int(r);
    int jLine = -1, sub = 0;
    bool unique = false;
    if (r >= L.H || r < 0 || L.W <= 0) {
        key = 1;
    } else if ((y >= L.logoY0 && y < L.stripeY1) || (y >= L.titleY0 && y < L.titleY1) ||
               (y >= L.pnY0 && y < L.pnY1)) {
        // These bands may overlap and may change with every row, so they get no key and are drawn
        // afresh each time.
        unique = true;
    } else if (y >= L.ruleY0 && y < L.ruleY1) {
        key = 2;
    } else if (y >= L.textY0 && y < L.textY1) {
        jLine = (y - L.textY0) / L.pitch;
        int o = (y - L.textY0) % L.pitch;
        if (size_t(jLine) < L.lineWidth.size() && L.lineWidth[size_t(jLine)] > 0) {
            // Within a text line, rows are ascender (1), letter body (2) or blank (0). Blank ones
            // keep the white key, so gaps between lines and empty lines share one buffer content.
            sub = (o >= L.ascY0 && o < L.xhY0) ? 1 : (o >= L.xhY0 && o < L.xhY1) ? 2 : 0;
            // The 3 in the top bits keeps text keys clear of the small keys for white and rule
            // rows. Line number and sub-row make up the rest, so every body row of one line shares
            // a single drawing.
            if (sub) key = (uint64_t(3) << 60) | (uint64_t(jLine) << 2) | uint64_t(sub);
        }
    }
    // Updated even when the drawing is reused, because sane_fakescan_read compares the row number
    // to decide whether to call again.
    h->rowIdx = r;
    if (!unique && key == h->rowKey)
        return;
    h->rowKey = unique ? 0 : key;
    w.white();
    if (key == 1 && !unique)
        return;
    if (key == 2) {
        w.run(L.ml, L.xr, kRule);
        return;
    }
    if (!unique) {  // text line
        int xEnd = L.lineWidth[size_t(jLine)];
        int x = L.ml;
        uint32_t word = 0;
        while (x < xEnd) {
            // The hash depends on the line and word but not on the pixel row, so ascender rows and
            // body rows choose the same letters and line up vertically.
            uint32_t hw = hash32(L.seed, uint32_t(jLine), 1000 + word);
            int letters = 1 + int(hw % 9);
            for (int i = 0; i < letters && x < xEnd; ++i) {
                uint32_t hl = hash32(hw, uint32_t(i), 11);
                // Letters are 80 to 120 percent of the nominal width. About one in four also gets
                // an ascender a third as wide, picked from other bits of the same hash.
                int lw = L.letterW * (8 + int(hl % 5)) / 10;
                if (lw < 1) lw = 1;
                int x1 = std::min(x + lw, xEnd);
                if (sub == 2) w.run(x, x1, kInk);
                else if ((hl >> 8) % 4 == 0) w.run(x, x + std::max(1, lw / 3), kInk);  // ascender
                x += lw + L.letterGap;
            }
            x += L.wordGap;
            ++word;
        }
        return;
    }
    // Title band, logo and page number rows.
    if (y >= L.titleY0 && y < L.titleY1)
        w.run(L.ml, std::min(L.titleX1, L.logoX0 - L.wordGap), kTitle);
    if (y >= L.logoY0 && y < L.logoY1) {
        w.run(L.logoX0, L.logoX1, kBlue);
        // The centre of pixel row y in doubled units, measured from the doubled circle centre. Row
        // 10 with cy2 = 21 lies at exactly 0, the widest part of the circle.
        long long dy = 2LL * y + 1 - L.cy2;
        long long rem = L.r2x4 - dy * dy;
        if (rem > 0) {
            // The floating-point root is only a first guess. The two loops correct it to the exact
            // integer root, so the circle's edge does not depend on rounding in sqrt.
            long long dx = (long long)std::sqrt(double(rem));  // half chord, doubled units
            while (dx * dx > rem) --dx;
            while ((dx + 1) * (dx + 1) <= rem) ++dx;
            int xa = int((L.cx2 - dx) / 2), xb = int((L.cx2 + dx) / 2);
            w.run(xa, xb, kYellow);
        }
    } else if (y >= L.logoY1 && y < L.stripeY1) {
        w.run(L.logoX0, L.logoX1, kRed);
    }
    if (y >= L.pnY0 && y < L.pnY1) {
        int o = y - L.pnY0;
        bool edge = o < L.sqT || o >= L.sq - L.sqT;
        for (int b = 0; b < 10; ++b) {
            int x0 = L.pnX0 + b * (L.sq + L.sqGap);
            // The page number is shown in binary by ten squares, highest bit on the left, filled
            // for 1 and outlined for 0. Page 5 fills the eighth and tenth squares. Only the low
            // ten bits are drawn, so page 1025 looks like page 1.
            bool bit = (L.pageNo >> (9 - b)) & 1;
            if (bit || edge) {
                w.run(x0, x0 + L.sq, kInk);
            } else {
                w.run(x0, x0 + L.sqT, kInk);
                w.run(x0 + L.sq - L.sqT, x0 + L.sq, kInk);
            }
        }
    }
}

// ---------------------------------------------------------------- options

void buildTable()
{
    State &s = *g;
    s.descs.clear();
    s.listPtrs.clear();
    SANE_Option_Descriptor d0{};
    d0.name = SANE_NAME_NUM_OPTIONS;
    d0.title = SANE_TITLE_NUM_OPTIONS;
    d0.desc = SANE_DESC_NUM_OPTIONS;
    d0.type = SANE_TYPE_INT;
    d0.unit = SANE_UNIT_NONE;
    d0.size = sizeof(SANE_Word);
    d0.cap = SANE_CAP_SOFT_DETECT;
    d0.constraint_type = SANE_CONSTRAINT_NONE;
    // Option 0 is the option count that SANE requires. It comes first, which shifts each scenario
    // option to its index plus one.
    s.descs.push_back(d0);
    s.listPtrs.resize(s.sc.options.size());
    for (size_t i = 0; i < s.sc.options.size(); ++i) {
        OptSpec &o = s.sc.options[i];
        SANE_Option_Descriptor d{};
        d.name = o.name.c_str();
        d.title = o.title.c_str();
        d.desc = o.title.c_str();
        d.type = o.type;
        d.unit = o.unit;
        d.size = o.size;
        d.cap = o.cap;
        d.constraint_type = o.ctype;
        d.constraint.range = nullptr;
        if (!o.cnull) {
            if (o.ctype == SANE_CONSTRAINT_STRING_LIST) {
                for (const std::string &w : o.list) s.listPtrs[i].push_back(w.c_str());
                s.listPtrs[i].push_back(nullptr);
                // The address is taken only after the closing null pointer has been added, because
                // adding elements can move the array.
                d.constraint.string_list = s.listPtrs[i].data();
            } else if (o.ctype == SANE_CONSTRAINT_WORD_LIST) {
                d.constraint.word_list = o.words.data();
            } else if (o.ctype == SANE_CONSTRAINT_RANGE) {
                d.constraint.range = &o.range;
            }
        }
        s.descs.push_back(d);
    }
    // Sized once for all options, so the addresses handed out by
    // sane_fakescan_get_option_descriptor remain valid while slots are overwritten.
    s.liveRanges.assign(s.descs.size(), SANE_Range{0, 0, 0});

    // Range rules name options that may come later in the file: resolve them now.
    for (RangeRule &r : s.sc.rangeRules) {
        r.optIdx = findOption(r.option.c_str());
        r.condIdx = findOption(r.cond.c_str());
        if (r.optIdx < 0 || r.condIdx < 0) {
            warn("range_when", r.line, "unknown option");
            // A rule that cannot be resolved is reported and switched off. The scenario stays
            // usable, and the option falls back to its own range.
            r.optIdx = -1;
            continue;
        }
        const OptSpec &o = spec(r.optIdx);
        SANE_Value_Type numType = o.type == SANE_TYPE_FIXED ? SANE_TYPE_FIXED : SANE_TYPE_INT;
        std::vector<std::string> parts = splitChar(r.range, ',');
        SANE_Word mn = 0, mx = 0, q = 0;
        if (parts.size() < 2 || parts.size() > 3 || !parseWordValue(numType, parts[0], &mn) ||
            !parseWordValue(numType, parts[1], &mx) ||
            (parts.size() == 3 && !parts[2].empty() && !parseWordValue(numType, parts[2], &q))) {
            warn("range_when", r.line, "bad range " + r.range);
            r.optIdx = -1;
            continue;
        }
        r.r = SANE_Range{mn, mx, q};
        const OptSpec &c = spec(r.condIdx);
        if (c.type != SANE_TYPE_STRING && !parseWordValue(c.type, r.value, &r.condWord)) {
            warn("range_when", r.line, "bad value " + r.value);
            r.optIdx = -1;
        }
    }
}

// Gives the logged form of a value: strings up to their terminator, words separated by commas, and
// FIXED as decimal text. The caller's buffer must be as large as the option's size.
std::string decodeValue(const OptSpec &o, const void *value)
{
    if (o.type == SANE_TYPE_STRING) {
        const char *c = static_cast<const char *>(value);
        return std::string(c, strnlen(c, size_t(o.size)));
    }
    std::string out;
    int n = o.size / 4;
    for (int i = 0; i < n; ++i) {
        SANE_Word w;
        std::memcpy(&w, static_cast<const unsigned char *>(value) + 4 * i, sizeof w);
        if (i) out += ',';
        out += o.type == SANE_TYPE_FIXED ? fmtFixed(w) : std::to_string(w);
    }
    return out;
}

// Names the options whose change can alter the frame, so that the frontend is told to ask for the
// parameters again.
bool reloadsParams(const std::string &name)
{
    static const char *const names[] = {"mode", "resolution", "x-resolution", "y-resolution", "tl-x", "tl-y",
                                        "br-x", "br-y", "depth", "paper-size"};
    for (const char *n : names)
        if (ieq(name, n)) return true;
    return false;
}

// Constrains one word; returns false when it cannot be accepted.
bool constrainWord(const OptSpec &o, const SANE_Range &range, SANE_Word *w, bool *inexact)
{
    // A switch cannot be rounded to something near, so anything but 0 and 1 is refused. Numbers
    // outside a range or list are moved to an allowed value instead.
    if (o.type == SANE_TYPE_BOOL)
        return *w == SANE_FALSE || *w == SANE_TRUE;
    if (o.cnull) return true;
    if (o.ctype == SANE_CONSTRAINT_RANGE) {
        long long v = *w, mn = range.min, mx = range.max, q = range.quant;
        long long nv = v;
        if (nv < mn) nv = mn;
        if (nv > mx) nv = mx;
        if (q > 0) {
            // Rounds to the nearest step counted from the minimum and steps back if that passes
            // the maximum. With 0 to 100 in steps of 40, 100 gives (100 + 20) / 40 = 3, so 120,
            // and then 80.
            nv = mn + ((nv - mn + q / 2) / q) * q;
            if (nv > mx) nv -= q;
        }
        // The flag is only ever raised here, so one call per word of an array collects whether any
        // of them changed.
        if (nv != v) *inexact = true;
        *w = SANE_Word(nv);
    } else if (o.ctype == SANE_CONSTRAINT_WORD_LIST && o.words.size() > 1) {
        long long best = o.words[1], bd = -1;
        for (size_t i = 1; i < o.words.size(); ++i) {
            long long dd = (long long)o.words[i] - *w;
            if (dd < 0) dd = -dd;
            // The strict comparison keeps the earlier entry on a tie: 150 against 100, 200 becomes
            // 100. The -1 in bd means that nothing has been compared yet.
            if (bd < 0 || dd < bd) {
                bd = dd;
                best = o.words[i];
            }
        }
        if (best != *w) *inexact = true;
        *w = SANE_Word(best);
    }
    return true;
}

// Stores a length in millimetres as if the frontend had set it, including the range in force for
// this handle. Options that are missing or not numeric are skipped. INT options are rounded, so
// 215.9 becomes 216.
void setGeometryWord(Handle *h, const char *name, double mm)
{
    int i = findOption(name);
    if (i < 0) return;
    const OptSpec &o = spec(i);
    if (o.size < 4 || (o.type != SANE_TYPE_FIXED && o.type != SANE_TYPE_INT)) return;
    SANE_Word w = o.type == SANE_TYPE_FIXED ? SANE_FIX(mm) : SANE_Word(mm + 0.5);
    bool inexact = false;
    constrainWord(o, effectiveRange(h, i), &w, &inexact);
    std::memcpy(h->values[size_t(i)].data(), &w, sizeof w);
}

// paper-size words of the program set the scan area.
bool applyPaperSize(Handle *h, const std::string &word)
{
    static const struct { const char *w; double x, y; } sizes[] = {
        {"business_card", 54, 90}, {"Check", 80, 170}, {"A4", 210, 297}, {"A5", 148, 210},
        {"A6", 105, 148}, {"Letter", 215, 280}, {"B5", 176, 250}, {"B6", 125, 176},
        {"Legal", 215.9, 355.6}};
    // An unknown word returns false and leaves the area untouched, so a paper-size entry without
    // fixed dimensions can still be selected.
    for (const auto &s : sizes)
        if (ieq(word, s.w)) {
            setGeometryWord(h, "tl-x", 0);
            setGeometryWord(h, "tl-y", 0);
            setGeometryWord(h, "br-x", s.x);
            setGeometryWord(h, "br-y", s.y);
            return true;
        }
    return false;
}

// Carries out get, set and auto for one option. The caller has already checked the handle. Every
// refusal returns before the stored value is changed.
SANE_Status controlOption(Handle *h, SANE_Int idx, SANE_Action action, void *value, SANE_Int *info)
{
    if (info) *info = 0;
    if (idx < 0 || size_t(idx) >= g->descs.size())
        return SANE_STATUS_INVAL;
    if (idx == 0) {
        if (action != SANE_ACTION_GET_VALUE || !value) return SANE_STATUS_INVAL;
        // The count includes option 0 itself, as SANE expects, so a scenario with five options
        // reports six.
        SANE_Word n = SANE_Word(g->descs.size());
        std::memcpy(value, &n, sizeof n);
        return SANE_STATUS_GOOD;
    }
    const OptSpec &o = spec(idx);
    std::vector<unsigned char> &store = h->values[size_t(idx)];
    if (o.type == SANE_TYPE_GROUP)
        return SANE_STATUS_INVAL;
    if (action == SANE_ACTION_GET_VALUE) {
        if (o.cap & SANE_CAP_INACTIVE) return SANE_STATUS_INVAL;
        if (o.type == SANE_TYPE_BUTTON) return SANE_STATUS_INVAL;
        if (!value) return SANE_STATUS_INVAL;
        if (o.size > 0) std::memcpy(value, store.data(), size_t(o.size));
        return SANE_STATUS_GOOD;
    }
    if (action == SANE_ACTION_SET_AUTO) {
        logLine("auto " + o.name);
        if ((o.cap & SANE_CAP_INACTIVE) || !(o.cap & SANE_CAP_AUTOMATIC) || !(o.cap & SANE_CAP_SOFT_SELECT))
            return SANE_STATUS_INVAL;
        // Automatic mode is modelled as a return to the scenario's default value, with no test
        // against the constraint. The `value` argument is ignored.
        store = o.defval;
        if (info && reloadsParams(o.name)) *info |= SANE_INFO_RELOAD_PARAMS;
        return SANE_STATUS_GOOD;
    }
    if (action != SANE_ACTION_SET_VALUE)
        return SANE_STATUS_INVAL;

    // SET_VALUE: logged with the value the caller passed, accepted or not.
    if (o.type == SANE_TYPE_BUTTON) {
        logLine("set " + o.name);
    } else {
        if (!value) return SANE_STATUS_INVAL;
        logLine("set " + o.name + " " + decodeValue(o, value));
    }
    if ((o.cap & SANE_CAP_INACTIVE) || !(o.cap & SANE_CAP_SOFT_SELECT))
        return SANE_STATUS_INVAL;
    bool inexact = false;
    SANE_Int flags = 0;
    if (o.type == SANE_TYPE_BUTTON) {
        return SANE_STATUS_GOOD;
    } else if (o.type == SANE_TYPE_STRING) {
        const char *c = static_cast<const char *>(value);
        size_t len = strnlen(c, size_t(o.size));
        // The terminator must lie within the option's size. Text that fills the whole buffer is
        // refused rather than cut.
        if (o.size <= 0 || len >= size_t(o.size)) return SANE_STATUS_INVAL;
        std::string sv(c, len);
        if (o.ctype == SANE_CONSTRAINT_STRING_LIST && !o.cnull) {
            bool ok = false;
            for (const std::string &w : o.list) ok = ok || w == sv;
            if (!ok) return SANE_STATUS_INVAL;
        }
        // Clearing first removes the tail of a longer old value. The new text is stored before
        // applyPaperSize runs, so range rules that depend on paper-size already see the new choice
        // when the area is constrained.
        std::fill(store.begin(), store.end(), 0);
        std::memcpy(store.data(), sv.data(), len);
        if (ieq(o.name, "paper-size") && applyPaperSize(h, sv))
            flags |= SANE_INFO_RELOAD_OPTIONS;
    } else {
        int n = o.size / 4;
        // The words are checked in a copy and stored together. If the third of four is refused,
        // the option keeps all its old values.
        std::vector<SANE_Word> ws(size_t(n > 0 ? n : 0));
        if (n > 0) std::memcpy(ws.data(), value, size_t(n) * 4);
        const SANE_Range &range = effectiveRange(h, idx);
        for (SANE_Word &w : ws)
            if (!constrainWord(o, range, &w, &inexact)) return SANE_STATUS_INVAL;
        if (n > 0) std::memcpy(store.data(), ws.data(), size_t(n) * 4);
        if (inexact) {
            flags |= SANE_INFO_INEXACT;
            std::memcpy(value, ws.data(), size_t(n) * 4);  // report the value set
        }
    }
    if (reloadsParams(o.name)) flags |= SANE_INFO_RELOAD_PARAMS;
    if (info) *info = flags;
    return SANE_STATUS_GOOD;
}

// ---------------------------------------------------------------- lifecycle

void freeState()
{
    if (!g) return;
    for (Handle *h : g->handles) delete h;
    g->handles.clear();
    if (g->logFd >= 0) ::close(g->logFd);
    delete g;
    g = nullptr;
}

// Returns false only when the file cannot be opened. An existing empty file counts as read, and
// initState then fills in the demo's options and devices.
bool readFile(const char *path, std::string *out)
{
    FILE *f = std::fopen(path, "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
    std::fclose(f);
    return true;
}

// Builds the state in a fixed order: scenario, log, device list, option table. The later steps
// store pointers into the scenario, so it must be complete first.
void initState()
{
    g = new State();
    Scenario demo;
    parseScenario(kDemoScenario, "demo/scenario.txt", &demo);
    const char *path = std::getenv("FAKESCAN_SCENARIO");
    std::string text;
    bool have = false;
    if (path && *path) {
        have = readFile(path, &text);
        if (!have) std::fprintf(stderr, "fakescan: cannot read FAKESCAN_SCENARIO %s; using the demo scenario\n", path);
    }
    if (have) {
        parseScenario(text, path, &g->sc);
        // A scenario can be as short as a single fault rule, since options and devices it leaves
        // out come from the demo. Feeder, rules and frame settings are not borrowed. no_devices
        // keeps the list empty on purpose.
        if (g->sc.options.empty()) g->sc.options = demo.options;
        if (g->sc.devices.empty() && !g->sc.noDevices) g->sc.devices = demo.devices;
    } else {
        g->sc = demo;
    }
    if (g->sc.noDevices) g->sc.devices.clear();
    const char *lp = std::getenv("FAKESCAN_LOG");
    // FAKESCAN_LOG wins over the scenario's own log line. With neither, no log is written.
    std::string logPath = (lp && *lp) ? std::string(lp) : g->sc.logPath;
    if (!logPath.empty()) {
        g->logFd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (g->logFd < 0) std::fprintf(stderr, "fakescan: cannot open log %s: %s\n", logPath.c_str(), std::strerror(errno));
    }
    for (const DeviceSpec &d : g->sc.devices) {
        SANE_Device sd{};
        sd.name = d.name.c_str();
        sd.vendor = d.vendor.c_str();
        sd.model = d.model.c_str();
        sd.type = d.type.c_str();
        g->devs.push_back(sd);
    }
    // A separate loop, because addresses taken while devs is still growing would be lost when the
    // vector moves. The null pointer added next ends the list for the caller.
    for (const SANE_Device &d : g->devs) g->devList.push_back(&d);
    g->devList.push_back(nullptr);
    buildTable();
}

}  // namespace

// ---------------------------------------------------------------- SANE API

FAKESCAN_EXPORT SANE_Status sane_fakescan_init(SANE_Int *version_code, SANE_Auth_Callback)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    try {
        // A second init without an exit starts from scratch: the old handles are freed, the
        // scenario is read again, and all rule counters return to zero.
        freeState();
        initState();
    } catch (const std::bad_alloc &) {
        return SANE_STATUS_NO_MEM;
    }
    if (version_code) *version_code = SANE_VERSION_CODE(SANE_CURRENT_MAJOR, SANE_CURRENT_MINOR, 0);
    logLine("init");
    return SANE_STATUS_GOOD;
}

FAKESCAN_EXPORT void sane_fakescan_exit(void)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g) return;
    // Logged before freeState, which closes the log file.
    logLine("exit");
    freeState();
}

FAKESCAN_EXPORT SANE_Status sane_fakescan_get_devices(const SANE_Device ***device_list, SANE_Bool)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g) return SANE_STATUS_INVAL;
    logLine("get_devices");
    // A scripted failure also clears the caller's list pointer, so no earlier list can be mistaken
    // for a result.
    if (g->sc.gdStatusSet && g->sc.gdStatus != SANE_STATUS_GOOD) {
        if (device_list) *device_list = nullptr;
        return SANE_Status(g->sc.gdStatus);
    }
    if (!device_list) return SANE_STATUS_INVAL;
    *device_list = g->devList.data();
    return SANE_STATUS_GOOD;
}

FAKESCAN_EXPORT SANE_Status sane_fakescan_open(SANE_String_Const name, SANE_Handle *handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g) return SANE_STATUS_INVAL;
    // A null or empty name selects the first device, and the log then shows that device's real
    // name. Other names must match exactly.
    std::string n = name ? name : "";
    int dev = -1;
    if (n.empty()) {
        if (!g->sc.devices.empty()) dev = 0;
    } else {
        for (size_t i = 0; i < g->sc.devices.size(); ++i)
            if (g->sc.devices[i].name == n) dev = int(i);
    }
    std::string shown = (n.empty() && dev >= 0) ? g->sc.devices[size_t(dev)].name : n;
    // Counted before the name is checked, so opens with an unknown name also use up the open_fail
    // budget.
    ++g->openCalls;
    int st = SANE_STATUS_GOOD;
    if (g->openCalls <= g->sc.openFail) st = g->sc.openFailStatus;
    else if (dev < 0 || !handle) st = SANE_STATUS_INVAL;
    if (st == SANE_STATUS_GOOD) {
        try {
            Handle *h = new Handle();
            h->dev = dev;
            // One extra slot lets option numbers index the values directly. Each handle begins
            // with its own copy of the defaults, so settings do not leak between handles.
            h->values.resize(g->sc.options.size() + 1);
            for (size_t i = 0; i < g->sc.options.size(); ++i) h->values[i + 1] = g->sc.options[i].defval;
            h->fired.assign(g->sc.readRules.size(), 0);
            h->emptied.assign(g->sc.emptyRules.size(), 0);
            g->handles.push_back(h);
            *handle = h;
        } catch (const std::bad_alloc &) {
            st = SANE_STATUS_NO_MEM;
        }
    }
    logLine("open " + shown + " " + statusName(st));
    return SANE_Status(st);
}

FAKESCAN_EXPORT void sane_fakescan_close(SANE_Handle handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g) return;
    // Logged even for an unknown handle, which is otherwise ignored. This lets a test see a close
    // that did not match an open.
    logLine("close");
    for (size_t i = 0; i < g->handles.size(); ++i)
        if (g->handles[i] == handle) {
            delete g->handles[i];
            g->handles.erase(g->handles.begin() + long(i));
            return;
        }
}

FAKESCAN_EXPORT const SANE_Option_Descriptor *sane_fakescan_get_option_descriptor(SANE_Handle handle, SANE_Int option)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!validHandle(handle) || option < 0 || size_t(option) >= g->descs.size()) return nullptr;
    SANE_Option_Descriptor &d = g->descs[size_t(option)];
    if (option > 0 && d.constraint_type == SANE_CONSTRAINT_RANGE && d.constraint.range) {
        // The range is worked out for this handle at the time of the call. The slot is shared by
        // all handles, so a later call for the same option rewrites what an earlier descriptor
        // points to.
        g->liveRanges[size_t(option)] = effectiveRange(static_cast<Handle *>(handle), option);
        d.constraint.range = &g->liveRanges[size_t(option)];
    }
    return &d;
}

FAKESCAN_EXPORT SANE_Status sane_fakescan_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action,
                                                         void *value, SANE_Int *info)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!validHandle(handle)) {
        if (info) *info = 0;
        return SANE_STATUS_INVAL;
    }
    try {
        return controlOption(static_cast<Handle *>(handle), option, action, value, info);
    } catch (const std::bad_alloc &) {
        return SANE_STATUS_NO_MEM;
    }
}

FAKESCAN_EXPORT SANE_Status sane_fakescan_get_parameters(SANE_Handle handle, SANE_Parameters *params)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!validHandle(handle)) return SANE_STATUS_INVAL;
    logLine("parameters");
    if (!params) return SANE_STATUS_INVAL;
    Handle *h = static_cast<Handle *>(handle);
    // During a page and after its end, the frozen values are returned. Before a start and after a
    // cancel, the answer is a forecast from the current options.
    if (h->state == PageState::Scanning || h->state == PageState::Done)
        *params = h->p;
    else
        *params = derive(h).p;
    return SANE_STATUS_GOOD;
}

FAKESCAN_EXPORT SANE_Status sane_fakescan_start(SANE_Handle handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!validHandle(handle)) return SANE_STATUS_INVAL;
    Handle *h = static_cast<Handle *>(handle);
    std::string src;
    bool flatbed = stringOption(h, "source", &src) && src == g->sc.flatbed;
    // The number that scenario rules call k. For the feeder it is the position in the current fill
    // and begins again at 1 after a refill. For the flatbed it counts the handle's scans and is
    // not reset.
    int k = flatbed ? h->flatbedCount + 1 : h->consumed + 1;
    auto fail = [&](int st) {
        h->state = PageState::Idle;
        logLine("start " + statusName(st));
        return SANE_Status(st);
    };
    // With feeder 2, the starts give GOOD, GOOD, NO_DOCS and then GOOD again from a fresh fill.
    // With feeder 0, every feeder start is NO_DOCS. This comes before the start rules, so rules
    // for sheets beyond the fill do not fire.
    if (!flatbed && h->consumed >= g->sc.feeder) {
        h->consumed = 0;  // the feeder refills after NO_DOCS
        return fail(SANE_STATUS_NO_DOCS);
    }
    for (StartRule &r : g->sc.startRules) {
        if (r.k != k || (r.times >= 0 && r.used >= r.times)) continue;
        ++r.used;
        // A failed start does not use up the sheet. With "start_status 3 JAMMED 1", the third
        // start jams, k stays 3, the rule is spent, and the next start delivers sheet 3.
        if (r.st != SANE_STATUS_GOOD) return fail(r.st);
        // A rule with status GOOD ends the search, so it can hold back a later rule for the same
        // sheet for as many starts as its count allows.
        break;
    }
    try {
        Derived d = derive(h);
        if (flatbed) ++h->flatbedCount;
        else ++h->consumed;
        ++h->pageNo;
        h->sheetK = k;
        h->p = d.p;
        h->total = d.total;
        h->delivered = 0;
        h->chunk = d.chunk;
        // The per-sheet marks are cleared so that rules can fire again when the same k comes
        // round. The overall `used` counts are kept.
        std::fill(h->fired.begin(), h->fired.end(), 0);
        std::fill(h->emptied.begin(), h->emptied.end(), 0);
        makeLayout(h, d);
        h->row.assign(size_t(d.p.bytes_per_line > 0 ? d.p.bytes_per_line : 0), 0);
        h->rowIdx = -1;
        // No row that can be reused has key 0, so the first row of the page is drawn and nothing
        // remains from the previous page.
        h->rowKey = 0;
        h->state = PageState::Scanning;
    } catch (const std::bad_alloc &) {
        return fail(SANE_STATUS_NO_MEM);
    }
    logLine("start GOOD");
    return SANE_STATUS_GOOD;
}

FAKESCAN_EXPORT SANE_Status sane_fakescan_read(SANE_Handle handle, SANE_Byte *data, SANE_Int max_length,
                                               SANE_Int *length)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Cleared before any check, so the caller sees 0 bytes on every path that returns without
    // data.
    if (length) *length = 0;
    if (!validHandle(handle) || !data || !length || max_length < 0) return SANE_STATUS_INVAL;
    Handle *h = static_cast<Handle *>(handle);
    if (h->state == PageState::Cancelled) return SANE_STATUS_CANCELLED;
    if (h->state == PageState::Done) return SANE_STATUS_EOF;
    if (h->state != PageState::Scanning) return SANE_STATUS_INVAL;

    // The most this read may deliver. Each rule still ahead lowers it to its own offset, so data
    // stops exactly where the rule is to act and the next read triggers it.
    long long limit = h->total - h->delivered;
    for (size_t i = 0; i < g->sc.emptyRules.size(); ++i) {
        const EmptyRule &r = g->sc.emptyRules[i];
        // Rules for other sheets, rules placed beyond the page's end and rules already used up are
        // skipped. Skipped rules do not shorten the read either.
        if (r.k != h->sheetK || r.after > h->total || (r.count >= 0 && h->emptied[i] >= r.count)) continue;
        if (h->delivered >= r.after) {
            // The counter rises on every empty read, but only the first is logged, so an endless
            // rule does not flood the log.
            if (h->emptied[i]++ == 0) logLine("read_empty");
            return SANE_STATUS_GOOD;
        }
        limit = std::min(limit, r.after - h->delivered);
    }
    for (size_t i = 0; i < g->sc.readRules.size(); ++i) {
        ReadRule &r = g->sc.readRules[i];
        if (r.k != h->sheetK || h->fired[i] || (r.times >= 0 && r.used >= r.times)) continue;
        if (r.after > h->total) continue;  // never reached
        // With after = 1000 and a buffer of 32768 bytes, the first read returns 1000 bytes and the
        // second returns the scripted status. A rule placed at the page's total acts in place of
        // the normal end, because that is tested later.
        if (h->delivered >= r.after) {
            h->fired[i] = 1;
            ++r.used;
            logLine("read_status " + statusName(r.st));
            // Only EOF ends the page here. After any other status the page stays open, and a
            // further read carries on from the same byte.
            if (r.st == SANE_STATUS_EOF) h->state = PageState::Done;
            return SANE_Status(r.st);
        }
        limit = std::min(limit, r.after - h->delivered);
    }
    if (h->delivered >= h->total) {
        h->state = PageState::Done;
        return SANE_STATUS_EOF;
    }
    long long n = std::min<long long>(limit, max_length);
    // The scripted chunk size is an upper limit per read, which forces the frontend to cope with
    // short reads.
    if (h->chunk > 0) n = std::min<long long>(n, h->chunk);
    long long bpl = h->p.bytes_per_line;
    SANE_Byte *dst = data;
    long long left = n;
    while (left > 0) {
        long long off = h->delivered + (n - left);
        // A line length of zero or less leaves no rows to draw, but deliver can still ask for
        // bytes, which are then plain 0xff.
        if (bpl <= 0) {
            std::memset(dst, 0xff, size_t(left));
            dst += left;
            left = 0;
            break;
        }
        // Reads need not line up with rows. With 7440 bytes per row, offset 32768 falls in row 4
        // at byte 3008, so 4432 bytes come from that row before the next is drawn.
        long long r = off / bpl, col = off % bpl;
        if (r != h->rowIdx) genRow(h, r);
        long long m = std::min(left, bpl - col);
        std::memcpy(dst, h->row.data() + col, size_t(m));
        dst += m;
        left -= m;
    }
    // Advanced only after the copy loop, which computes its offsets from the old value.
    h->delivered += n;
    *length = SANE_Int(n);
    return SANE_STATUS_GOOD;
}

FAKESCAN_EXPORT void sane_fakescan_cancel(SANE_Handle handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!validHandle(handle)) return;
    logLine("cancel");
    // Lasts until the next start, and reads answer CANCELLED meanwhile. The feeder count is kept,
    // so scanning continues with the next sheet.
    static_cast<Handle *>(handle)->state = PageState::Cancelled;
}

FAKESCAN_EXPORT SANE_Status sane_fakescan_set_io_mode(SANE_Handle handle, SANE_Bool non_blocking)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!validHandle(handle)) return SANE_STATUS_INVAL;
    // The mode can be chosen only while a page is being read. Blocking mode is accepted, as it is
    // how the backend works anyway, and non-blocking is reported as unsupported.
    if (static_cast<Handle *>(handle)->state != PageState::Scanning) return SANE_STATUS_INVAL;
    return non_blocking ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

FAKESCAN_EXPORT SANE_Status sane_fakescan_get_select_fd(SANE_Handle handle, SANE_Int *fd)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    (void)fd;
    if (!validHandle(handle)) return SANE_STATUS_INVAL;
    // No file descriptor is offered for waiting, and *fd is not written, so the caller has to
    // fetch data by calling read.
    return SANE_STATUS_UNSUPPORTED;
}
