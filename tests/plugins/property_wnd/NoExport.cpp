// A library without the property window's export, for the tests of a missing export.
extern "C" __attribute__((visibility("default"))) int property_wnd_test_no_export() { return 0; }
