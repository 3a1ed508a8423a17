// Shared flow of the fuzz targets for a text form converted into its record: read the text,
// print it, keep the file names it holds inside the sandbox, convert, check the record.
#ifndef ZARN_FUZZ_TEXT_RECORD_HPP
#define ZARN_FUZZ_TEXT_RECORD_HPP

#include "fuzz_common.hpp"

namespace zfuzz {

// How a record of type T is made empty and freed.
template <class T>
struct Life {
  void (*init)(T *);
  void (*release)(T *);
};

// One fuzz input through a text reader and its conversion: `onText` sees every text form the
// reader accepts (it prints it and confines its names), `onRecord` every converted record.
template <class Text, class Record, class OnText, class OnRecord>
int readThenConvert(const uint8_t *data, size_t size, Life<Text> text, int (*read)(Text *, FILE *), OnText onText,
                    Life<Record> record, int (*convert)(Text *, Record *), OnRecord onRecord) {
  FILE *f = openInput(data, size);
  if (f == nullptr) return 0;
  Text a;
  text.init(&a);
  if (read(&a, f) == 0) {
    onText(&a);
    Record r;
    record.init(&r);
    if (convert(&a, &r) == 0) onRecord(&r);
    record.release(&r);
  }
  text.release(&a);
  fclose(f);
  return 0;
}

}  // namespace zfuzz

#endif
