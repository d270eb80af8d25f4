/*
 * Checks gtk_accelerator, which turns accelerator text such as "Ctrl+Q" into GTK's
 * bracketed-modifier form, or fails with a BadArguments error whose message names the faulty text
 * or part.
 */
#include "accelerator.h"

#include <gtest/gtest.h>

namespace {

TEST(Accelerator, GoodTextBecomesGtkForm) {
    // Modifier names match in any case, and aliases collapse: CmdOrCtrl and commandorcontrol
    // become <Control>, Option becomes <Alt>, Meta becomes <Super>. Named keys take GTK key names,
    // such as Enter to Return and PageDown to Page_Down. A "+" right after a "+" is the plus key
    // itself.
    const std::pair<const char*, const char*> cases[] = {
        {"CmdOrCtrl+Q", "<Control>q"},
        {"commandorcontrol+shift+z", "<Control><Shift>z"},
        {"Ctrl+Alt+Delete", "<Control><Alt>Delete"},
        {"Alt+F4", "<Alt>F4"},
        {"F24", "F24"},
        {"Shift+Super+7", "<Shift><Super>7"},
        {"Option+Enter", "<Alt>Return"},
        {"Ctrl+Plus", "<Control>plus"},
        {"Ctrl++", "<Control>plus"},
        {"Ctrl+-", "<Control>minus"},
        {"Ctrl+,", "<Control>comma"},
        {"Meta+ArrowLeft", "<Super>Left"},
        {"Ctrl+PageDown", "<Control>Page_Down"},
        {"Space", "space"},
    };
    for (const auto& [text, gtk] : cases) {
        auto parsed = gtk_accelerator(text);
        // The streamed message is built only when the assertion fails, so error() is read only
        // when parsing did fail.
        ASSERT_TRUE(parsed) << text << ": " << parsed.error().message;
        EXPECT_EQ(*parsed, gtk) << text;
    }
}

TEST(Accelerator, BadTextIsAClearError) {
    // "Ctrl++A" reads the empty text between the pluses as a modifier. "Ctrl+Shift" finds a
    // modifier where its last part should be a key. Function keys run F1 to F24 with no leading
    // zero, and a key must be one character or a known name.
    const std::pair<const char*, const char*> cases[] = {
        {"", "accelerator \"\" is empty"},
        {"Ctrl+", "accelerator \"Ctrl+\" ends without a key"},
        {"Ctrl+Shift", "accelerator key \"Shift\" is not a key"},
        {"Ctrl+Ctrl+A", "accelerator \"Ctrl+Ctrl+A\" repeats a modifier"},
        {"CmdOrCtrl+Control+A", "accelerator \"CmdOrCtrl+Control+A\" repeats a modifier"},
        {"Hyper+A", "accelerator \"Hyper+A\" has \"Hyper\", which is no modifier"},
        {"A+Ctrl", "accelerator \"A+Ctrl\" has \"A\", which is no modifier"},
        {"Ctrl+F0", "accelerator key \"F0\" is not a key"},
        {"Ctrl+F25", "accelerator key \"F25\" is not a key"},
        {"Ctrl+F01", "accelerator key \"F01\" is not a key"},
        {"Ctrl+AB", "accelerator key \"AB\" is not a key"},
        {"Ctrl+é", "accelerator key \"é\" is not a key"},
        {"Ctrl++A", "accelerator \"Ctrl++A\" has \"\", which is no modifier"},
        {"Ctrl+<Shift>a", "accelerator key \"<Shift>a\" is not a key"},
    };
    for (const auto& [text, message] : cases) {
        auto parsed = gtk_accelerator(text);
        // Dereferencing is only streamed when parsing wrongly succeeded.
        ASSERT_FALSE(parsed) << text << " gave " << *parsed;
        EXPECT_EQ(parsed.error().message, message);
        EXPECT_EQ(parsed.error().kind, ErrorKind::BadArguments);
    }
    // A 70-letter key is refused; only the failure is checked, not its message.
    EXPECT_FALSE(gtk_accelerator("Ctrl+" + std::string(70, 'a')));
}

}  // namespace
