// The pieces of the processor settings file "OCCProcessor.fil": value quoting, the
// line forms, the process script URL, the relay time stamp, and site paths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kor::psp {

// A value as the inside of a Perl single-quoted string: backslash and single quote
// escaped, CR, LF and CR LF each become one space (a settings line never breaks).
// Whatever the value holds, Perl reads it back as a literal.
std::string QuotePerlValue(std::string_view value);

// "my $name = $::TRUE;" / "$::FALSE;" and "my $name = 'value';", each ended by CR LF.
std::string BooleanLine(std::string_view variable, bool value);
std::string StringLine(std::string_view variable, std::string_view value);

// [A-Za-z_][A-Za-z0-9_]*: a name that may follow "$s" in Perl code.
bool IsPerlIdentifier(std::string_view name);

// Joins the provider's base URL and script path with exactly one "/" between them;
// empty when the base is empty, or when the path is only "/" after a base ending in one.
std::string ProcessScriptUrl(std::string_view base, std::string_view path);

// The relay generation time stamp: even in test mode, odd in live mode (one second
// added when needed). 64-bit all the way.
int64_t GenerationTime(int64_t now, bool testMode);

// The lines of a template as a text-mode read gives them: split at LF, a trailing CR
// dropped from each, no empty last line after a final line end.
std::vector<std::string> TemplateLines(std::string_view content);

// "%s%s\\%s" of the host: site directory, sub directory and file name joined with
// exactly one native separator each, whatever the site directory ends with. A
// backslash inside the sub directory or the file name is a separator too.
std::string SitePath(std::string_view siteDir, std::string_view subDirectory, std::string_view fileName);

// The folder "OCCUpgrade" beside the site directory (in its parent folder).
std::string UpgradeDirectory(std::string_view siteDir);

}  // namespace kor::psp
