// Buttons whose commands are still being built: present, doing nothing yet.
#include "app/Form1.h"

namespace strandel {

void Form1::PushButton4_Click() {}   // #5

}  // namespace strandel
