/*
 * Passes the command line to KxServiceMain, which ends the process itself.
 */
#include "diskservice/disk_service.h"

int main(int argc, char** argv) { diskservice::KxServiceMain(argc, argv); }
