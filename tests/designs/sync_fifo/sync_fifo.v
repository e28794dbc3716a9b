// Synchronous FIFO, 4 words of 8 bits, registered read data.
// Synchronous active-high reset of the pointers, the count and the read data; the
// storage array has no reset. There is no state machine: the control is two
// pointers and an occupancy counter, and full/empty are decoded from the counter.
module sync_fifo
  #(parameter WIDTH = 8,
    parameter DEPTH = 4,
    parameter AW    = 2)
  (
   input                  clk,
   input                  rst,
   input                  wr_en,
   input      [WIDTH-1:0] din,
   input                  rd_en,
   output reg [WIDTH-1:0] dout,
   output                 full,
   output                 empty
   );

  reg [WIDTH-1:0] mem [0:DEPTH-1];
  reg [AW-1:0]    wr_ptr;
  reg [AW-1:0]    rd_ptr;
  reg [AW:0]      count;

  wire do_write = wr_en && !full;
  wire do_read  = rd_en && !empty;

  assign full  = (count == DEPTH);
  assign empty = (count == 0);

  always @(posedge clk)
    if (do_write)
      mem[wr_ptr] <= din;

  always @(posedge clk)
    if (rst)
      begin
        wr_ptr <= 0;
        rd_ptr <= 0;
        count  <= 0;
        dout   <= 0;
      end
    else
      begin
        if (do_write)
          wr_ptr <= wr_ptr + 1;
        if (do_read)
          begin
            dout   <= mem[rd_ptr];
            rd_ptr <= rd_ptr + 1;
          end
        case ({do_write, do_read})
          2'b10   : count <= count + 1;
          2'b01   : count <= count - 1;
          default : count <= count;
        endcase
      end

endmodule
