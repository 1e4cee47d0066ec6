package com.corvane.android.vopa.vision;

/**
 * Native images: pixels with a width, a height and a format, behind a handle of which 0 means none.
 *
 * <p>An image comes from {@link #init}, {@link #initInt} or {@link
 * ImageSequenceStabilizer#getStableImage} and lives until the caller releases it. The virtual
 * machine may hand the library a copy of an array, so fill the array before {@code init}, and make
 * a new image after refilling it.
 *
 * <p>Formats are named by their order of bytes in memory; rows are packed without padding.
 */
public final class Image {
  public static final int FORMAT_RGBA32 = 0;
  /** Also the format of an {@code int[]} of 0xAARRGGBB pixels. */
  public static final int FORMAT_BGRA32 = 1;

  public static final int FORMAT_RGB24 = 2;
  public static final int FORMAT_RGB565 = 4;
  /** The stabiliser does not accept it. */
  public static final int FORMAT_GRAY32 = 5;

  public static final int FORMAT_GRAY8 = 6;
  /** The stabiliser does not accept it: convert it to {@link #FORMAT_YUV420SP} first. */
  public static final int FORMAT_YUV2 = 7;

  public static final int FORMAT_YVU9 = 8;
  public static final int FORMAT_YUV420P = 9;
  /** Luma, then (Cr, Cb) pairs: what a phone's camera delivers. */
  public static final int FORMAT_YUV420SP = 10;
  /** {@link #FORMAT_YUV420P} with the chroma of an odd side rounded up. */
  public static final int FORMAT_YUV420P_WIDE = 11;
  /** {@link #FORMAT_YUV420SP} with the chroma of an odd side rounded up. */
  public static final int FORMAT_YUV420SP_WIDE = 12;
  /** The stabiliser answers it with stable rectangles only. */
  public static final int FORMAT_YV16 = 13;

  public static final int FORMAT_ARGB32 = 14;
  public static final int FORMAT_ABGR32 = 15;

  static {
    System.loadLibrary("vopa_imagesequencestabilizer");
  }

  private Image() {}

  /**
   * Returns an image over {@code data}, or 0 for null or when memory is short. The stabiliser wants
   * exactly {@link #bufferSize} bytes. Free it with {@link #release}.
   */
  public static native long init(byte[] data, int width, int height, int format);

  /** Like {@link #init}, with four bytes to an element. Free it with {@link #releaseInt}. */
  public static native long initInt(int[] data, int width, int height, int format);

  /**
   * Frees the image.
   *
   * @param data the array that holds its pixels, or null for a stable image that was never read
   */
  public static native void release(long image, byte[] data);

  /** Frees an image that {@link #initInt} made over {@code data}. */
  public static native void releaseInt(long image, int[] data);

  /** Returns the bytes that an image needs; 0 for an unknown format or an impossible size. */
  public static native int bufferSize(int width, int height, int format);

  /**
   * Converts the image and returns the array that holds its pixels from now on: {@code data} when
   * they fit into it, otherwise a new one. Returns null and changes nothing when there is no such
   * conversion. An image that shrinks keeps its longer array, which the stabiliser refuses: make a
   * new image from its {@link #getData}.
   *
   * @param data the array that holds its pixels so far
   */
  public static native byte[] convertToFormat(int format, long image, byte[] data);

  /**
   * Returns the pixels in a new array, or null when the image has too few for its format. A stable
   * image moves into the first array returned for it.
   */
  public static native byte[] getData(long image);

  /** Returns the text given to {@link #setDescription}, or null. */
  public static native String getDescription(long image);

  /** Attaches a text of the caller's own to the image. Null is ignored. */
  public static native void setDescription(String text, long image);

  /** Returns the width, or -1 for the handle 0. */
  public static native int getWidth(long image);

  /** Returns the height, or -1 for the handle 0. */
  public static native int getHeight(long image);

  /** Returns the {@code FORMAT_} code, or -1 for the handle 0. */
  public static native int getFormat(long image);
}
