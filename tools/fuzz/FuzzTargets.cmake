# The fuzz targets and their sources (Fuzz<Source>.cpp), shared by the fuzz build and the
# replay tests of the main build.
set(GRW_FUZZ_TARGETS guitarpro container gpif xml chunk)
set(GRW_FUZZ_SOURCE_guitarpro GuitarPro)
set(GRW_FUZZ_SOURCE_container Container)
set(GRW_FUZZ_SOURCE_gpif Gpif)
set(GRW_FUZZ_SOURCE_xml Xml)
set(GRW_FUZZ_SOURCE_chunk AAXChunk)
