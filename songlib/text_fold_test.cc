/*
 * Checks case folding against a table of texts in several scripts and malformed bytes, then
 * substring search built on the same folding.
 */
#include "songlib/text_fold.h"

#include <gtest/gtest.h>

namespace {

TEST(FoldedCase, TakesCapitalsBeyondAToZAsSmallLetters) {
  const struct {
    const char* text;
    const char* folded;
  } cases[] = {
      {"ABC xyz 123", "abc xyz 123"},
      {"ÜNÏCODE Café", "ünïcode café"},
      {"ÀÉÎÕÜ Ø Þ ×", "àéîõü ø þ ×"},          // the multiplication sign is no letter
      {"ŁÓDŹ ŠKODA ČEŠTINA Ÿ", "łódź škoda čeština ÿ"},
      {"İSTANBUL ǅ", "istanbul ǆ"},
      {"ΣΊΣΥΦΟΣ Ωmega ς", "σίσυφοσ ωmega σ"},
      {"МОСКВА ЁЛКА ЇЖАК", "москва ёлка їжак"},
      {"ՀԱՅ ẞ ẠỲ ＡＢＣ", "հայ ß ạỳ ａｂｃ"},
      {"日本語 ♫", "日本語 ♫"},
      {"bad \xC3 byte \xFF end \xE2\x82", "bad \xC3 byte \xFF end \xE2\x82"},
  };
  // Streaming the input names the failing row, since all rows share this one expectation.
  for (const auto& c : cases) EXPECT_EQ(c.folded, songlib::foldedCase(c.text)) << c.text;
}

TEST(FoldedCase, FindsTextWhateverItsCase) {
  // The needle is folded first because containsFolded() folds only the text it searches.
  EXPECT_TRUE(songlib::containsFolded("Café Ünïcode Band", songlib::foldedCase("ünïCODE")));
  // Folding changes case but keeps accents, so plain "unicode" does not match "ünïcode".
  EXPECT_FALSE(songlib::containsFolded("Café Unicode Band", songlib::foldedCase("ünïcode")));
}

}  // namespace
