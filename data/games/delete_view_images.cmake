# Deletes the stored view images ("qcam*.raw") of a game's data folder and
# marks the deletion done: cmake -DFOLDER=<folder> -DSTAMP=<file> -P this.
file(GLOB images "${FOLDER}/qcam*.raw")
if(images)
  file(REMOVE ${images})
endif()
file(TOUCH "${STAMP}")
