/*
 * One StreamMessageBox on standard error, built on the first call, serves every caller.
 */
#include <iostream>

#include "shell/generator_boxes.h"
#include "shell/headless/stream_message_box.h"

namespace shell {

core::MessageBox& generatorMessageBox() {
  static StreamMessageBox boxes(std::cerr);
  return boxes;
}

}  // namespace shell
