package com.corvane.android.vopa.vision;

/** Settings of the whole process. */
public final class Utils {
  static {
    System.loadLibrary("vopa_imagesequencestabilizer");
  }

  private Utils() {}

  /**
   * Chooses where feature matching runs: above 0, on one worker thread for each processor (the
   * default); otherwise on the calling thread, as everything else does.
   */
  public static native void setProcessingMode(long mode);
}
