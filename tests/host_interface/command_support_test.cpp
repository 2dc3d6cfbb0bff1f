// What the commands share with the host and the system: here the question
// when a table file cannot be replaced.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_interface/command_support.h"
#include "platform/platform.h"
#include "support/readable_text.h"

namespace wendax {

namespace {

class SaveFailureBox : public ::testing::TestWithParam<SaveFailureAnswer> {
 protected:
  SaveFailureBox() {
    previous_ = platform::SetQuestionHandler([this](const std::string& text, const std::string& caption) {
      texts.push_back(text);
      captions.push_back(caption);
      return GetParam();
    });
  }
  ~SaveFailureBox() override { platform::SetQuestionHandler(previous_); }

  std::vector<std::string> texts, captions;

 private:
  platform::QuestionHandler previous_;
};

// The box is shown by the wide calls of Windows: its texts are UTF-8, and
// the path, as the platform gives it, keeps letters Windows-1250 lacks.
TEST_P(SaveFailureBox, AsksOnceWithThePathAndAnswersTheButton) {
  for (const std::string path : {"C:\\Profile\\cnt.dtb", "C:\\Użytkownicy\\Иван\\日本語\\cnt.dtb"}) {
    SCOPED_TRACE(path);
    texts.clear();
    captions.clear();
    EXPECT_EQ(AskSaveFailure(path), GetParam());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Nie mogę zapisać danych do pliku\r\n   " + path);
    EXPECT_EQ(captions[0], "Błąd zapisu .DTB");
  }
}

INSTANTIATE_TEST_SUITE_P(Buttons, SaveFailureBox,
                         ::testing::Values(SaveFailureAnswer::Abort, SaveFailureAnswer::Retry,
                                           SaveFailureAnswer::Ignore));

}  // namespace

}  // namespace wendax
