// prodinfo: lists the installed products and the support text. Arguments
// are ignored and the status is always 0.
#include <cstdio>

#include "tools/prodinfo/product_listing.h"

int main() {
  std::string text = prodinfo::product_listing(rt::root_map());
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
