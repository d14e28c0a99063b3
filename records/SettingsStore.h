// Where the settings file's text is kept, as the game sees it: text in, text
// out. The form never touches a disk or a browser itself; a front end hands
// it a store (the file beside the program on the desktop, the browser's
// storage on the web), and the tests a store in memory.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace mirelvon {

// What a store held at start-up.
struct TStoredText {
    std::string Text;  // the file's bytes; empty when there is none
    std::string Error; // why it could not be read, for the player; empty when all is well
};

// A settings file that could not be written; the message names the file.
class ESettingsWriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The text was kept, but not quite as it was asked for (kept beside the file
// until the next save, or cut down to fit): the ranking is safe, and the
// message tells the player what happened.
class ESettingsKeptWithNotice : public ESettingsWriteError {
  public:
    using ESettingsWriteError::ESettingsWriteError;
};

class ISettingsStore {
  public:
    virtual ~ISettingsStore() = default;
    // The text at start-up. A missing file is no error: empty text.
    virtual TStoredText Load() = 0;
    // Writes new text. Another copy of the game may have saved since this
    // one loaded, so the store gives `compose` what it holds now (under
    // whatever lock keeps two copies apart) and writes back what `compose`
    // returns. Raises ESettingsWriteError when the text cannot be kept, and
    // ESettingsKeptWithNotice when it was kept with something to tell.
    virtual void Save(const std::function<std::string(const std::string& stored)>& compose) = 0;
    // Where the text lives, in words for the player ("/home/ann/Mirelvon.ini").
    virtual std::string Where() const = 0;
};

} // namespace mirelvon
